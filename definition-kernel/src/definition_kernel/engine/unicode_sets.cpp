#include "definition_kernel/engine/unicode_sets.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "platform/text.hpp"

namespace definition_kernel {
namespace {

constexpr char32_t max_code_point = 0x10FFFF;
constexpr CodeRange surrogates{0xD800, 0xDFFF};

// Unicode White_Space, as trimming uses it.
constexpr CodeRange space_ranges[] = {{0x09, 0x0D},     {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},
                                      {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
                                      {0x205F, 0x205F}, {0x3000, 0x3000}};

// RE2 keeps its Unicode tables to itself; the members of a class are found by letting RE2 scan a
// text holding every scalar value once, in ascending order.
std::vector<CodeRange> ranges_matching(std::string_view class_body) {
  std::string all;
  all.reserve(4 * (max_code_point + 1));
  for (char32_t c = 0; c <= max_code_point; ++c) {
    if (c < surrogates.first || c > surrogates.last) platform::text::append_utf8(all, c);
  }
  RE2::Options options;
  options.set_log_errors(false);
  RE2 runs("([" + std::string(class_body) + "]+)", options);
  std::vector<CodeRange> out;
  re2::StringPiece input(all);
  re2::StringPiece run;
  while (RE2::FindAndConsume(&input, runs, &run)) {
    std::string_view text(run.data(), run.size());
    std::size_t pos = 0;
    char32_t first = platform::text::decode_utf8(text, pos);
    pos = text.size() - 1;
    while ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;  // back to the last lead byte
    out.push_back({first, platform::text::decode_utf8(text, pos)});
  }
  return out;
}

// The scalar values outside `ranges` (which must be ascending and disjoint).
std::vector<CodeRange> complement(const std::vector<CodeRange>& ranges) {
  std::vector<CodeRange> out;
  char32_t next = 0;
  auto add = [&](char32_t first, char32_t last) {
    if (first > last) return;
    if (first <= surrogates.last && last >= surrogates.first) {
      if (first < surrogates.first) out.push_back({first, surrogates.first - 1});
      if (last > surrogates.last) out.push_back({surrogates.last + 1, last});
    } else {
      out.push_back({first, last});
    }
  };
  for (const auto& r : ranges) {
    if (r.first > next) add(next, r.first - 1);
    next = r.last + 1;
  }
  if (next <= max_code_point) add(next, max_code_point);
  return out;
}

// "\x{1F130}"
void append_escaped(std::string& out, char32_t c) {
  char digits[8];
  auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c), 16).ptr;
  out += "\\x{";
  out.append(digits, end);
  out += '}';
}

// Every member is written as a range, single code points included: a body ending in a lone code
// point would turn a "-" the pattern writes after the shorthand ("[\s-z]") into a range.
std::string class_body(const std::vector<CodeRange>& ranges) {
  std::string out;
  for (const auto& r : ranges) {
    append_escaped(out, r.first);
    out += '-';
    append_escaped(out, r.last);
  }
  return out;
}

}  // namespace

std::string_view digit_class_body() {
  return "\\p{Nd}";
}

std::string_view space_class_body() {
  static const std::string body = class_body({std::begin(space_ranges), std::end(space_ranges)});
  return body;
}

// Alphabetic, marks, decimal digits, connector punctuation and the joiners; the letter-like
// symbols listed after the joiners are the alphabetic code points outside the letter categories.
std::string_view word_class_body() {
  return "\\p{L}\\p{M}\\p{Nd}\\p{Pc}\\p{Nl}\\x{200C}\\x{200D}"
         "\\x{24B6}-\\x{24E9}\\x{1F130}-\\x{1F149}\\x{1F150}-\\x{1F169}\\x{1F170}-\\x{1F189}";
}

const std::string& non_space_class_body() {
  static const std::string body = class_body(complement({std::begin(space_ranges), std::end(space_ranges)}));
  return body;
}

const std::string& non_word_class_body() {
  static const std::string body = class_body(complement(ranges_matching(word_class_body())));
  return body;
}

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  static const std::vector<CodeRange> digits = ranges_matching(digit_class_body());
  auto it = std::upper_bound(digits.begin(), digits.end(), c,
                             [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != digits.begin() && c <= std::prev(it)->last;
}

}  // namespace definition_kernel
