# libsodium for the page (spaceduel_sodium): Debian has no WebAssembly build
# of it, so web/wasm_libsodium.sh fetches Debian's source package and builds
# it with emscripten into this build folder, once; a later configure finds
# it there and fetches nothing.
set(spaceduel_wasm_sodium ${PROJECT_BINARY_DIR}/libsodium)
if(NOT EXISTS ${spaceduel_wasm_sodium}/lib/libsodium.a OR NOT EXISTS ${spaceduel_wasm_sodium}/include/sodium.h)
  message(STATUS "Building libsodium for the page from Debian's source (once)")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/web/wasm_libsodium.sh ${spaceduel_wasm_sodium}
                  RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "libsodium for the page could not be built (see above)")
  endif()
endif()
add_library(spaceduel_sodium STATIC IMPORTED GLOBAL)
set_target_properties(spaceduel_sodium PROPERTIES IMPORTED_LOCATION ${spaceduel_wasm_sodium}/lib/libsodium.a
                                                  INTERFACE_INCLUDE_DIRECTORIES ${spaceduel_wasm_sodium}/include)
