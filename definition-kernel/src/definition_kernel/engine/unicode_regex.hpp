#pragma once
// Regular expressions for "pattern" rules: RE2 (linear time) with Unicode \d, \s and \w.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace re2 {
class RE2;
}

namespace definition_kernel {

// The pattern with \d \D \s \S \w \W (outside and inside classes) rewritten to their Unicode
// meaning; everything else is left as written for RE2 to accept or refuse.
std::string unicode_pattern(std::string_view pattern);

// Compiles each distinct pattern once for as long as the cache lives.
class PatternCache {
 public:
  PatternCache();
  ~PatternCache();
  PatternCache(const PatternCache&) = delete;
  PatternCache& operator=(const PatternCache&) = delete;

  // The compiled pattern, or null when RE2 refuses it.
  const re2::RE2* compiled(const std::string& pattern);

 private:
  std::unordered_map<std::string, std::unique_ptr<re2::RE2>> patterns_;
};

// Whether the pattern matches anywhere in the text, unless it anchors itself.
bool search(const re2::RE2& pattern, std::string_view text);

}  // namespace definition_kernel
