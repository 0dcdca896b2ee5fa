/*
 * Checks that version and package id texts parse into the expected parts, print back in a normal
 * form, and fail with exact messages. Each test runs a table of cases through one loop. The two
 * parsers are linked: the version part of a package id follows the VersionSpec rules, and its
 * errors come out of PackageId::parse in the same words, so changing a shared message breaks both
 * error tables.
 */
#include "definition_kernel/model/ids.hpp"

#include <gtest/gtest.h>

namespace definition_kernel {
namespace {

// Printing can lose information: "1.x.5" parses to {1, none, 5}, keeping the patch, yet prints as
// "1" because output stops at the first absent part. Leading zeros and a single plus sign are
// dropped, so "007.+0.0010" prints as "7.0.10". The largest accepted number is 2^64 - 1.
TEST(VersionSpec, Parses) {
  // An absent part is not the same as zero: "1" leaves minor and patch empty, while "1.2.0" holds
  // a patch of 0 and prints it.
  constexpr auto none = std::nullopt;
  const struct {
    const char* text;
    VersionSpec spec;
    const char* display;
  } cases[] = {
      {"1", {1, none, none}, "1"},
      {" 1.2.0\t", {1, 2, 0}, "1.2.0"},
      {"1.x", {1, none, none}, "1"},
      {"1.*", {1, none, none}, "1"},
      {"1.2.X", {1, 2, none}, "1.2"},
      {"1.x.5", {1, none, 5}, "1"},
      {"+1.02.3", {1, 2, 3}, "1.2.3"},
      {"007.+0.0010", {7, 0, 10}, "7.0.10"},
      {"18446744073709551615.0.18446744073709551615",
       {18446744073709551615u, 0, 18446744073709551615u},
       "18446744073709551615.0.18446744073709551615"},
  };
  for (const auto& c : cases) {
    auto spec = VersionSpec::parse(c.text);
    // ASSERT_TRUE leaves the test on failure, so *spec below is not read after a failed parse. The
    // streamed error() is evaluated only when the assertion fails, which is when there is an error
    // to read.
    ASSERT_TRUE(spec) << c.text << ": " << spec.error();
    EXPECT_EQ(*spec, c.spec) << c.text;
    EXPECT_EQ(spec->to_string(), c.display) << c.text;
  }
}

// A bad major or minor wins over a wrong count: "*.1.2.3" and "1.a.3.4" both have four parts but
// fail on the major and the minor. In " 1.2.3. " the empty text after the last dot counts as a
// fourth part. Outer whitespace, U+3000 included, is trimmed before the text is quoted, while the
// inner space in "1. 2" is an error. 2^64 is refused, not wrapped.
TEST(VersionSpec, Errors) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "empty version"},
      {" \u3000", "empty version"},
      {"x", "major version cannot be a wildcard in 'x'"},
      {"*.1.2.3", "major version cannot be a wildcard in '*.1.2.3'"},
      {"-1", "invalid major version in '-1'"},
      {"+", "invalid major version in '+'"},
      {"++1", "invalid major version in '++1'"},
      {"1a", "invalid major version in '1a'"},
      {".1", "invalid major version in '.1'"},
      {"\xef\xbc\x91", "invalid major version in '\xef\xbc\x91'"},  // a full-width digit one
      {"18446744073709551616", "invalid major version in '18446744073709551616'"},
      {"1. 2", "invalid minor version in '1. 2'"},
      {"1.", "invalid minor version in '1.'"},
      {"1..2", "invalid minor version in '1..2'"},
      {"1.a.3.4", "invalid minor version in '1.a.3.4'"},
      {"1.2.", "invalid patch version in '1.2.'"},
      {"1.2.-3", "invalid patch version in '1.2.-3'"},
      {"1.2.3.4", "too many version components in '1.2.3.4'"},
      {" 1.2.3. ", "too many version components in '1.2.3.'"},
      {"1.2.x.x", "too many version components in '1.2.x.x'"},
  };
  for (const auto& c : cases) {
    auto spec = VersionSpec::parse(c.text);
    ASSERT_FALSE(spec) << c.text;
    EXPECT_EQ(spec.error(), c.error) << c.text;
  }
}

// The first '/' ends the namespace and the last '@' starts the version, so "@a/b/c@d@ 1.x " splits
// into "a", "b/c@d" and version 1.
TEST(PackageId, Parses) {
  const struct {
    const char* text;
    const char* namespace_;
    const char* name;
    const char* coordinate;
    const char* display;
  } cases[] = {
      {"  @varirev/unit@1.2.0 \n", "varirev", "unit", "@varirev/unit", "@varirev/unit@1.2.0"},
      {"@varirev/unit@1", "varirev", "unit", "@varirev/unit", "@varirev/unit@1"},
      {"@a/b/c@d@ 1.x ", "a", "b/c@d", "@a/b/c@d", "@a/b/c@d@1"},
      {"@a@b/my name@+2.01", "a@b", "my name", "@a@b/my name", "@a@b/my name@2.1"},
  };
  for (const auto& c : cases) {
    auto id = PackageId::parse(c.text);
    ASSERT_TRUE(id) << c.text << ": " << id.error();
    EXPECT_EQ(id->namespace_, c.namespace_);
    EXPECT_EQ(id->name, c.name);
    EXPECT_EQ(id->coordinate(), c.coordinate);
    EXPECT_EQ(id->to_string(), c.display);
  }
}

// An '@' before the '/' belongs to the namespace, so "@a@b/c" still lacks a version. Once the
// split succeeds, a version error quotes just the trimmed version, not the whole id. In the long
// text at the end, the two-byte character takes bytes 64 and 65, and the expected quote drops it
// whole.
TEST(PackageId, Errors) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "package id must start with '@': ''"},
      {" varirev/unit@1 ", "package id must start with '@': 'varirev/unit@1'"},
      {"@varirev", "package id missing '/namespace' separator: '@varirev'"},
      {"@varirev/unit", "package id missing '@version': '@varirev/unit'"},
      {"@a@b/c", "package id missing '@version': '@a@b/c'"},
      {"@/unit@1", "package id has empty namespace or name: '@/unit@1'"},
      {"@varirev/@1", "package id has empty namespace or name: '@varirev/@1'"},
      {"@varirev/unit@", "empty version"},
      {"@varirev/unit@x", "major version cannot be a wildcard in 'x'"},
      {" @varirev/unit@ 1.2.3.4 ", "too many version components in '1.2.3.4'"},
  };
  for (const auto& c : cases) {
    auto id = PackageId::parse(c.text);
    ASSERT_FALSE(id) << c.text;
    EXPECT_EQ(id.error(), c.error) << c.text;
  }
  // A long text is quoted cut short, whole characters only.
  EXPECT_EQ(PackageId::parse(std::string(63, 'x') + "\u00e9" + std::string(10'000, 'y')).error(),
            "package id must start with '@': '" + std::string(63, 'x') + "\u2026'");
}

}  // namespace
}  // namespace definition_kernel
