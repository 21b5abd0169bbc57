# How the test binaries' own sources are compiled; the game's libraries they
# link are compiled as everywhere else.
#
# Most of a test source's compile time is the optimiser working through the
# framework's expanded checks, which gain nothing from it: outside Debug the
# test sources are optimised for debugging (-Og, after the build type's own
# level, so it wins). The determinism flags are the project's options and
# hold here as well.
#
# The framework's header is read once per kind of test binary: the first test
# target of a kind precompiles it and the later ones reuse that. A
# precompiled header is only used under the same compile flags, so the
# targets that see SDL (whose flags define _REENTRANT) are a kind of their
# own.
#
#   spaceduel_test_build(TARGET [SDL])
function(spaceduel_test_build target)
  cmake_parse_arguments(T "SDL" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
  set(kind plain)
  if(T_SDL)
    set(kind sdl)
  endif()
  get_property(owner GLOBAL PROPERTY spaceduel_test_pch_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    set_property(GLOBAL PROPERTY spaceduel_test_pch_${kind} ${target})
  endif()
endfunction()
