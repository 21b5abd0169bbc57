# The programs as Debian hardens its own: position-independent executables,
# a stack protector and stack-clash checks, control-flow protection where
# the processor has it, fortified C library calls in optimised builds, and
# the symbol tables read-only once loaded (relro, bindnow). None of it
# touches arithmetic, so runs stay as they were. Off under the sanitizers
# and the fuzzers, which bring checks of their own.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "spaceduel_has${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()
# Fortified calls need the optimiser; a build without it would only warn.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
