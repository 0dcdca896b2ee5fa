#pragma once
// Unicode character sets for regular expressions: RE2's own \d, \s and \w are ASCII-only.

#include <string>
#include <string_view>
#include <vector>

namespace definition_kernel {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// RE2 class bodies (the text between "[" and "]") for decimal digits, white space and word
// characters in their Unicode meaning.
std::string_view digit_class_body();
std::string_view space_class_body();
std::string_view word_class_body();
// Bodies of the complements of white space and of word characters, as explicit ranges: RE2 cannot
// negate a set of properties inside a larger class, so "[^\W_]" needs them spelled out.
const std::string& non_space_class_body();
const std::string& non_word_class_body();

bool is_decimal_digit(char32_t c);

}  // namespace definition_kernel
