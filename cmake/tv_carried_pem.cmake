# Reads a certificate set carried in the repository into <var>, and the number of its certificates
# into <var>_COUNT. The file's SHA-256 is pinned beside the call, so a set that changed without its
# digest being renewed stops the configure step instead of changing whom the program trusts.
function(tv_carried_pem var file sha256)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the carried certificate set ${file} is missing")
  endif()
  file(SHA256 ${file} digest)
  if(NOT digest STREQUAL sha256)
    message(FATAL_ERROR "the carried certificate set ${file} has SHA-256 ${digest}, but this build "
      "pins ${sha256}: restore the file, or, if the set was renewed on purpose, write its digest "
      "where it is pinned and its version in the README beside it")
  endif()
  file(READ ${file} pem)
  string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----" begins "${pem}")
  list(LENGTH begins count)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(${var} "${pem}" PARENT_SCOPE)
  set(${var}_COUNT ${count} PARENT_SCOPE)
endfunction()

# Tests that the check above accepts the carried set and refuses it once changed. Its fixture project
# is configured with this build's generator, the one build program the machine is known to have.
function(tv_carried_pem_test name file sha256)
  add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/tests/carried_pem_test.sh
    ${file} ${sha256} ${CMAKE_BINARY_DIR}/test-tmp/${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "CMAKE_GENERATOR=${CMAKE_GENERATOR}")
endfunction()
