# Turns one file into a C++ source whose function NAME returns the file's bytes unchanged.
# Bytes, not a string literal, so any text (quotes, ")\"", NUL) passes through as it is.
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DNAME=<function> -DHEADER=<include> -DNAMESPACE=<ns> -P embed_text.cmake
get_filename_component(input_name "${INPUT}" NAME)
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${input_name}.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {
// One byte more than the file, so an empty file still makes a valid array.
constexpr unsigned char bytes[] = {
${bytes}0x00};
}  // namespace

std::string_view ${NAME}() {
  return {reinterpret_cast<const char*>(bytes), ${size}};
}

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
