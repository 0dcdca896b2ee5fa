#include "definition_kernel/engine/unicode_regex.hpp"

#include <re2/re2.h>

#include <cstddef>

#include "definition_kernel/engine/unicode_sets.hpp"

namespace definition_kernel {
namespace {

bool is_class_shorthand(char c) {
  return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

// What a shorthand means among the items of a class (`in_class`) or standing on its own.
std::string shorthand(char c, bool in_class) {
  if (c == 'd' || c == 'D') return c == 'd' ? "\\p{Nd}" : "\\P{Nd}";
  const bool space = c == 's' || c == 'S';
  const bool negated = c == 'S' || c == 'W';
  const std::string body(space ? space_class_body() : word_class_body());
  if (!in_class) return (negated ? "[^" : "[") + body + "]";
  if (!negated) return body;
  return space ? non_space_class_body() : non_word_class_body();
}

// Copies the class starting at p[i] ("[") and returns the index after it.
std::size_t copy_class(std::string_view p, std::size_t i, std::string& out) {
  out += '[';
  ++i;
  if (i < p.size() && p[i] == '^') out += p[i++];
  if (i < p.size() && p[i] == ']') out += p[i++];  // a leading "]" is a literal
  while (i < p.size()) {
    char c = p[i];
    if (c == ']') {
      out += c;
      return i + 1;
    }
    // "[:name:]" runs to the next ":]"; without one, the "[" is a literal like any other.
    auto name_end =
        c == '[' && i + 1 < p.size() && p[i + 1] == ':' ? p.find(":]", i + 2) : std::string_view::npos;
    if (name_end != std::string_view::npos) {
      out.append(p.substr(i, name_end + 2 - i));
      i = name_end + 2;
    } else if (c == '\\' && i + 1 < p.size()) {
      if (is_class_shorthand(p[i + 1])) {
        out += shorthand(p[i + 1], true);
      } else {
        out.append(p.substr(i, 2));
      }
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
  return i;  // unterminated: RE2 refuses it
}

}  // namespace

std::string unicode_pattern(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  std::size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      char e = p[i + 1];
      if (e == 'Q') {  // quoted literally up to \E
        auto end = p.find("\\E", i + 2);
        auto stop = end == std::string_view::npos ? p.size() : end + 2;
        out.append(p.substr(i, stop - i));
        i = stop;
        continue;
      }
      if (is_class_shorthand(e)) {
        out += shorthand(e, false);
      } else {
        out.append(p.substr(i, 2));
      }
      i += 2;
    } else if (c == '[') {
      i = copy_class(p, i, out);
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

PatternCache::PatternCache() = default;
PatternCache::~PatternCache() = default;

const re2::RE2* PatternCache::compiled(const std::string& pattern) {
  auto it = patterns_.find(pattern);
  if (it == patterns_.end()) {
    RE2::Options options;
    options.set_log_errors(false);
    auto re = std::make_unique<RE2>(unicode_pattern(pattern), options);
    it = patterns_.emplace(pattern, re->ok() ? std::move(re) : nullptr).first;
  }
  return it->second.get();
}

bool search(const re2::RE2& pattern, std::string_view text) {
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), pattern);
}

}  // namespace definition_kernel
