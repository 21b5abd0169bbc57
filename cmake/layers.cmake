# Each folder of the game is one library, and a library sees only its own
# headers and those of the libraries it uses. A folder's headers are reached
# as "folder/name.h" through a door of its own in the build tree, holding a
# link to each listed header and nothing else, so an include of a layer
# above (or beside) does not build.
#
#   spaceduel_layer(TARGET FOLDER HEADERS h... SOURCES cpp... [USES lib...])
function(spaceduel_layer target folder)
  cmake_parse_arguments(LAYER "" "" "HEADERS;SOURCES;USES" ${ARGN})
  set(door ${PROJECT_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${door})
  file(MAKE_DIRECTORY ${door}/${folder})
  foreach(header ${LAYER_HEADERS})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${door}/${folder}/${header} SYMBOLIC)
  endforeach()
  list(TRANSFORM LAYER_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
  if(LAYER_SOURCES)
    add_library(${target} STATIC ${LAYER_SOURCES})
    target_include_directories(${target} PUBLIC ${door})
    target_link_libraries(${target} PUBLIC ${LAYER_USES})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${door})
    target_link_libraries(${target} INTERFACE ${LAYER_USES})
  endif()
endfunction()
