#include "definition_kernel/model/canonical.hpp"

#include <gtest/gtest.h>

#include "platform/digest.hpp"
#include "test_json.hpp"

namespace definition_kernel {
namespace {

using test_json::parse;

TEST(Canonical, Text) {
  const struct {
    const char* input;
    const char* text;
  } cases[] = {
      {R"({"b": 1, "a": {"d": [3, {"z": 0, "y": 1}], "c": null}})",
       R"({"a":{"c":null,"d":[3,{"y":1,"z":0}]},"b":1})"},
      // Unsigned byte order: upper case before "_" before lower case, a prefix first, non-ASCII last.
      {R"({"a": 3, "_": 2, "B": 1, "b": 5, "ab": 4, "é": 6})", R"({"B":1,"_":2,"a":3,"ab":4,"b":5,"é":6})"},
      {R"({})", "{}"},
      {R"([])", "[]"},
      {R"([{}, [], ""])", R"([{},[],""])"},
      {R"("é")", "\"é\""},
      {R"("q\"b\\s\/\u0001\n")", R"("q\"b\\s/\u0001\n")"},
      {R"([100.0, 1, -1, 0.5, 1e2, 18446744073709551615, -9223372036854775808])",
       "[100.0,1,-1,0.5,100.0,18446744073709551615,-9223372036854775808]"},
      {R"([-0.0, 0e0, -0e0, 1.5e-7, 1e16, 0.00001, 18446744073709551616])",
       "[-0.0,0.0,-0.0,1.5e-7,1e16,0.00001,1.8446744073709552e19]"},
      // Without a fraction or an exponent "-0" is the integer 0.
      {R"([-0, 0])", "[0,0]"},
      {R"([true, false, null])", "[true,false,null]"},
  };
  for (const auto& c : cases) {
    const json value = parse(c.input);
    EXPECT_EQ(canonical_json(value), c.text) << c.input;
    EXPECT_EQ(canonical_json(canonicalize(value)), c.text) << c.input;
  }
}

TEST(Canonical, Equality) {
  const struct {
    json a;
    json b;
    bool equal;
  } cases[] = {
      {parse("[1, 2]"), parse("[2, 1]"), false},
      {parse(R"({"x": 1, "y": 2})"), parse(R"({"y": 2, "x": 1})"), true},
      {parse("1"), parse("1.0"), false},
      {parse("[1]"), parse("[1.0]"), false},
      {parse(R"("1")"), parse("1"), false},
      {parse("0.0"), parse("-0.0"), true},
      {parse("-0"), parse("0"), true},
      {parse("-0"), parse("-0.0"), false},
      {parse("2.5"), parse("25e-1"), true},
      {parse("null"), parse("null"), true},
      {parse("false"), parse("null"), false},
      {parse("true"), parse("1"), false},
      {parse("[]"), parse("{}"), false},
      {parse(R"({"a": 1})"), parse(R"({"a": 1, "b": 2})"), false},
      {parse(R"({"a": 1})"), parse(R"({"b": 1})"), false},
      {parse(R"({"a": [1, {"b": null}]})"), parse(R"({"a": [1, {"b": null}]})"), true},
      // A signed value built in code is the same non-negative integer as one read from text.
      {json(std::int64_t{5}), parse("5"), true},
      {json(std::int64_t{-1}), parse("18446744073709551615"), false},
      {parse("-1"), parse("-1"), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical_eq(c.a, c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();
    EXPECT_EQ(canonical_eq(c.b, c.a), c.equal) << c.b.dump() << " vs " << c.a.dump();
    // The digest follows equality; these unequal values also happen to differ in it.
    EXPECT_EQ(canonical_digest(c.a) == canonical_digest(c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();
    // The stricter comparison holds exactly where the canonical texts are one (0.0 and -0.0 are not).
    EXPECT_EQ(same_canonical_text(c.a, c.b), canonical_json(c.a) == canonical_json(c.b))
        << c.a.dump() << " vs " << c.b.dump();
  }
  // Members are told apart from their neighbours and from nesting.
  EXPECT_NE(canonical_digest(parse(R"(["ab", "c"])")), canonical_digest(parse(R"(["a", "bc"])")));
  EXPECT_NE(canonical_digest(parse("[[1], 2]")), canonical_digest(parse("[[1, 2]]")));
  EXPECT_NE(canonical_digest(parse(R"({"a": {"b": 1}})")), canonical_digest(parse(R"({"a": {}, "b": 1})")));
}

TEST(Canonical, ContentHash) {
  EXPECT_EQ(content_hash(json::object()), "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  EXPECT_EQ(content_hash(json()), "74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b");
  EXPECT_EQ(content_hash(parse(R"({"b": 1, "a": 2})")), content_hash(parse(R"({"a":2,"b":1})")));
  // The text reaches the digest in pieces; a value far larger than one piece hashes as its whole text.
  json large = json::array();
  for (int i = 0; i < 20'000; ++i) large.push_back({{"n", i * 0.5}, {"s", std::string(i % 37, 'x') + "\n\""}});
  EXPECT_EQ(content_hash(large), platform::digest::sha256_hex(canonical_json(large)));
}

// Writing a value cannot fail, however deep a value built in code is (the reader limits only text).
TEST(Canonical, AValueOfAnyDepth) {
  constexpr std::size_t depth = 100'000;
  json value = json::object();
  for (std::size_t i = 0; i < depth; ++i) {
    json outer = json::array();
    outer.get_ref<json::array_t&>().push_back(std::move(value));
    value = std::move(outer);
  }
  const std::string text = canonical_json(value);
  EXPECT_TRUE(text == std::string(depth, '[') + "{}" + std::string(depth, ']'));
  EXPECT_EQ(content_hash(value), platform::digest::sha256_hex(text));
  EXPECT_NE(canonical_digest(value), canonical_digest(json::object()));
}

}  // namespace
}  // namespace definition_kernel
