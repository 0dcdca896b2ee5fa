#include "definition_kernel/engine/unicode_regex.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>

namespace definition_kernel {
namespace {

struct SearchCase {
  const char* pattern;
  const char* text;
  bool found;
};

TEST(UnicodePattern, ShorthandsHaveUnicodeMeaning) {
  const SearchCase cases[] = {
      {"^\\d+$", "\u0661\u0662\u0663", true},  // Arabic-Indic digits
      {"^\\d+$", "12a", false},
      {"^\\D$", "\u0661", false},
      {"^\\D$", "x", true},
      {"^\\w+$", "héllo_ñ1", true},
      {"^\\w+$", "Ⓐb", true},
      {"^\\w$", "-", false},
      {"^\\W$", "é", false},
      {"^\\W$", "-", true},
      {"^a\\sb$", "a\u3000b", true},
      {"^a\\sb$", "a\u00a0b", true},
      {"^\\S$", "\u2028", false},
      {"^\\S$", "é", true},
      {"^[\\d.]+$", "\u0968.\u0969", true},  // Devanagari digits inside a class
      {"^[^\\d]$", "\u0968", false},
      {"^[\\D]$", "\u0968", false},
      {"^[\\s,]+$", "\u2003,\u3000", true},
      {"^[\\S]+$", "a\u3000", false},
      {"^[\\S]+$", "aé", true},
      {"^[^\\S]$", "\u3000", true},
      {"^[\\w-]+$", "ü-ß", true},
      {"^[\\s-z]+$", "- z\u3000", true},  // a "-" after a shorthand stays a literal
      {"^[\\s-z]$", "a", false},
      {"^[^\\W_]+$", "über9", true},  // word characters except the underscore
      {"^[^\\W_]+$", "a_b", false},
      {"^[^\\W_]+$", "a-b", false},
      {"^[\\W]$", "ü", false},
      {"^[\\W]$", "\u3000", true},
      {"^[]d]+$", "]d", true},  // a leading "]" is a literal, the d stays a letter
      {"^[[:alpha:]\\d]+$", "a1", true},
      {"^[[:x]\\d$", "x\u0661", true},  // no ":]": the "[" is a literal and the class goes on
      {"^\\\\d$", "\\d", true},         // an escaped backslash followed by a letter
      {"^\\Q\\d\\E$", "\\d", true},     // quoted text stays literal
      {"\\.", "a.b", true},
      {"\\p{Greek}", "λ", true},
  };
  for (const auto& c : cases) {
    RE2::Options options;
    options.set_log_errors(false);
    RE2 re(unicode_pattern(c.pattern), options);
    ASSERT_TRUE(re.ok()) << c.pattern << ": " << re.error();
    EXPECT_EQ(search(re, c.text), c.found) << c.pattern << " on " << c.text;
  }
}

TEST(PatternCache, RefusedPatternsGiveNull) {
  PatternCache cache;
  for (const char* refused : {"(", "a{1001}", "(?x) a", "[a", "\\", "(?<=a)b", "(a)\\1"}) {
    EXPECT_EQ(cache.compiled(refused), nullptr) << refused;
  }
  const re2::RE2* first = cache.compiled("a+");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.compiled("a+"), first);
}

}  // namespace
}  // namespace definition_kernel
