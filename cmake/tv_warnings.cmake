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
  target_compile_options(${target} PRIVATE -Werror)
endfunction()
