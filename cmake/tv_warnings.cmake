# The warnings every target of ours builds with; a warning stops the build. Third-party headers
# come in as system headers (Debian's under /usr/include, pkg-config's and other imported targets',
# DuckDB's), so only our own code is held to this.
#   PEDANTIC: the libraries also keep to strict ISO C++.
#   FIXTURES: tests and benchmarks, whose fixtures lean on designated initializers that leave the
#   remaining members at their defaults.
function(tv_warnings target)
  cmake_parse_arguments(ARG "PEDANTIC;FIXTURES" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ARG_PEDANTIC)
    target_compile_options(${target} PRIVATE -Wpedantic)
  endif()
  if(ARG_FIXTURES)
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  endif()
  # GCC 12 at -O3 reports libstdc++'s own string, variant and expected code as overlapping copies and
  # uninitialised reads (false positives fixed in later releases); the other builds keep both checks.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:-Wno-restrict;-Wno-maybe-uninitialized>")
  endif()
  # Clang (the fuzz build) reports libstdc++ 12's own use of get_temporary_buffer, deprecated in
  # C++23, against the code that calls stable_sort, and holds the carried certificate sets, compiled
  # in as one literal each, to the least string length a compiler must support.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-deprecated-declarations -Wno-overlength-strings)
  endif()
  target_compile_options(${target} PRIVATE -Werror)
endfunction()
