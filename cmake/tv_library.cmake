# One library per top-level folder: every source under <folder>/src, public headers under
# <folder>/src/<namespace>/, and one GoogleTest binary built from <folder>/tests/*.cpp, which also
# sees the shared test servers of platform/testing/.
function(tv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
    tv_warnings(${name} PEDANTIC)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests AND TV_TESTS)
    add_executable(${name}_tests ${tests})
    # Fixtures lean on designated initializers that leave the remaining members at their defaults.
    tv_warnings(${name}_tests FIXTURES)
    target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing)
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  endif()
endfunction()
