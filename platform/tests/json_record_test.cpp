/*
 * Checks the readers that turn a JSON value into numbers, lists, enum indexes and whole records,
 * mostly by comparing complete error strings, so a changed word in a message fails here. Values
 * are built in place or from text through `J`, and each reader hands back either a value or an
 * error text. Record reading joins a table of members, which says what names to look for and where
 * results go, with a shape that holds the wording and the strictness. `read_edge` builds both for
 * one struct, and the last tests vary the table and the shape themselves.
 */
#include "platform/json_record.hpp"

#include <gtest/gtest.h>

namespace {

using namespace platform::record;
using platform::json_text::parse;

// Uses the JSON library's own parser, which throws on malformed text, so a typo in a case fails
// its test instead of yielding a value to read.
json J(const char* text) {
  return json::parse(text);
}

TEST(RecordTexts, ValueFound) {
  // Long values are cut to 64 characters plus an ellipsis, with the closing quote or backtick
  // still added. For 1e300 that is the 1 and 63 zeros. 1e23 is short enough to appear whole,
  // written out without an exponent.
  const std::pair<json, std::string> cases[] = {
      {json(nullptr), "null"},
      {json(true), "boolean `true`"},
      {json(-3), "integer `-3`"},
      {json(7u), "integer `7`"},
      {json(2.5), "floating point `2.5`"},
      {json(3.0), "floating point `3.0`"},
      {json(1e23), "floating point `100000000000000000000000.0`"},
      {json("a\"b"), "string \"a\\\"b\""},
      {json(std::string(100, 'a')), "string \"" + std::string(64, 'a') + "\u2026\""},
      {json(1e300), "floating point `1" + std::string(63, '0') + "\u2026`"},
      {J("[1]"), "sequence"},
      {J("{}"), "map"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(found(value), text);
  // The kind alone has to be a prefix of the full description, so the two wordings can't drift
  // apart.
  for (const auto& [value, text] : cases) EXPECT_EQ(text.find(found_kind(value)), 0u) << text;
  EXPECT_EQ(unknown_variant(std::string(100, 'v'), {}),
            "unknown variant `" + std::string(64, 'v') + "\u2026`, expected there are no variants");
}

// The wording depends on the count: one name stands alone, two are joined by "or", and three get
// the "one of" list. The element count likewise drops its plural for 1.
TEST(RecordTexts, AcceptedNames) {
  constexpr std::string_view one[] = {"a"}, two[] = {"a", "b"}, three[] = {"a", "b", "c"};
  EXPECT_EQ(accepted(one), "`a`");
  EXPECT_EQ(accepted(two), "`a` or `b`");
  EXPECT_EQ(accepted(three), "one of `a`, `b`, `c`");
  EXPECT_EQ(elements_in_sequence(1), "1 element in sequence");
  EXPECT_EQ(elements_in_sequence(15), "15 elements in sequence");
}

// An integer outside the target's range is an "invalid value", while a value of the wrong kind is
// an "invalid type". 4294967295 is the largest u32, so one more fails as a value, but 1.5 fails as
// a type.
TEST(RecordMembers, Numbers) {
  EXPECT_EQ(read_u32(json(4294967295u)).value(), 4294967295u);
  EXPECT_EQ(read_u32(json(4294967296u)).error(), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_u32(json(-1)).error(), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(read_u32(json(1.5)).error(), "invalid type: floating point `1.5`, expected u32");
  EXPECT_EQ(read_u32(json("2")).error(), "invalid type: string \"2\", expected u32");
  EXPECT_EQ(read_i64(json(-5)).value(), -5);
  EXPECT_EQ(read_i64(json(9223372036854775808u)).error(),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(read_i64(json(1.5)).error(), "invalid type: floating point `1.5`, expected i64");
  // json(5) built in code holds the signed kind; a non-negative one is the same number as parsed.
  EXPECT_EQ(read_u32(json(5)).value(), 5u);
  EXPECT_EQ(read_u64(json(std::int64_t{9223372036854775807})).value(), 9223372036854775807u);
  // The range check covers the signed kind too: 4294967296 is positive, yet one past the u32
  // limit.
  EXPECT_EQ(read_u32(json(std::int64_t{4294967296})).error(),
            "invalid value: integer `4294967296`, expected u32");
  // An integer widens to f64, but a boolean is not taken for a number.
  EXPECT_EQ(read_f64(json(3)).value(), 3.0);
  EXPECT_EQ(read_f64(json(true)).error(), "invalid type: boolean `true`, expected f64");
}

// A bad element gives its own error, with no mention of the list or the index. Null is no empty
// list, though for an optional string it is a successful read that holds nothing.
TEST(RecordMembers, ListsAndOptionals) {
  EXPECT_EQ(read_string_list(J("[1]")).error(), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_string_list(json(nullptr)).error(), "invalid type: null, expected a sequence");
  EXPECT_FALSE(read_optional_string(json(nullptr)).value().has_value());
  EXPECT_EQ(read_map(J("[]"), read_u32).error(), "invalid type: sequence, expected a map");
}

// The order matters: a variant is returned as its index here, "always" as 0 and "choice" as 1, and
// errors list the names in the same order.
constexpr std::string_view kinds[] = {"always", "choice"};

// A unit variant is either a bare string or a map with exactly one key. The context decides what
// may stand under that key: null passes in the direct case, while an empty map passes only when
// nested. Names are matched by case.
TEST(RecordEnums, UnitEnumInBothContexts) {
  struct Case {
    json value;
    Context context;
    std::string expect;
  };
  const Case cases[] = {
      {json("choice"), Context::direct, "1"},
      {J(R"({"always": null})"), Context::direct, "0"},
      {J(R"({"always": {}})"), Context::direct, "invalid type: map, expected unit"},
      {J(R"({"always": {}})"), Context::nested, "0"},
      {json("Always"), Context::direct, "unknown variant `Always`, expected `always` or `choice`"},
      {J(R"({"x": null})"), Context::direct, "unknown variant `x`, expected `always` or `choice`"},
      {J("{}"), Context::direct, "invalid value: map, expected map with a single key"},
      {J(R"({"always": null, "choice": null})"), Context::nested,
       "invalid value: map, expected map with a single key"},
      {json(nullptr), Context::direct, "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) {
    auto r = read_unit_enum(c.value, kinds, c.context);
    // Index and error share one text column, so a success is compared as "0" or "1".
    EXPECT_EQ(r ? std::to_string(*r) : r.error(), c.expect) << c.value.dump();
  }
}

// A variant may be given by number only in the nested context, from either integer kind. 2 is out
// of range for two names and fails as a value, whereas -1 can't be an index at all and fails as a
// type.
TEST(RecordEnums, VariantIdentifier) {
  EXPECT_EQ(read_variant_identifier(json(1u), kinds, Context::nested).value(), 1u);
  EXPECT_EQ(read_variant_identifier(json(1), kinds, Context::nested).value(), 1u);
  EXPECT_EQ(read_variant_identifier(json(2u), kinds, Context::nested).error(),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(read_variant_identifier(json(1u), kinds, Context::direct).error(),
            "invalid type: integer `1`, expected variant identifier");
  EXPECT_EQ(read_variant_identifier(json(-1), kinds, Context::nested).error(),
            "invalid type: integer `-1`, expected variant identifier");
}

struct Edge {
  std::string from, to;
  std::optional<std::string> label;
};

Result<Edge> read_edge(const json& v, Context context,
                       const platform::json_text::DuplicateKeys* dups = nullptr,
                       bool array_needs_all = false) {
  Edge e;
  // Table order is also array order: element 0 goes to `from`, 1 to `to`, 2 to `label`. The first
  // name of an entry is the one errors use, even when the input used the other. The lambdas refer
  // to the local `e`, so this table must not outlive the call.
  const Member members[] = {
      {{"from", "source"}, true, [&](const json& x) { return assign(e.from, read_string(x)); }},
      {{"to"}, true, [&](const json& x) { return assign(e.to, read_string(x)); }},
      {{"label"}, false, [&](const json& x) { return assign(e.label, read_optional_string(x)); }},
  };
  RecordShape shape{
      .type_text = "struct Edge", .length_text = "struct Edge with 3 elements", .context = context};
  // A parsed object holds each key once, so repeats in the text can only be noticed through this
  // separate record.
  shape.duplicates = dups;
  shape.array_needs_all = array_needs_all;
  if (auto st = read_record(v, shape, members); !st) return std::unexpected(st.error());
  return e;
}

TEST(RecordReading, ObjectArrayAndErrors) {
  struct Case {
    const char* text;
    Context context;
    const char* expect;  // "" when the read succeeds
  };
  // A trailing optional member may be left off an array, so two elements suffice and one does not.
  // Excess elements are worded by context. A bad element is reported ahead of a wrong length, as
  // in the nested `["a", 1, null, 4]`, and a bad member ahead of a missing one, as in `{"from":
  // 1}`. Unknown keys are ignored.
  const Case cases[] = {
      {R"({"to": "b", "from": "a", "extra": 1})", Context::direct, ""},
      {R"(["a", "b"])", Context::direct, ""},
      {R"(["a"])", Context::direct, "invalid length 1, expected struct Edge with 3 elements"},
      {R"(["a", "b", null, 4])", Context::direct, "invalid length 4, expected fewer elements in array"},
      {R"(["a", "b", null, 4])", Context::nested, "invalid length 4, expected 3 elements in sequence"},
      {R"(["a", 1, null, 4])", Context::nested, "invalid type: integer `1`, expected a string"},
      {R"({"label": "x"})", Context::direct, "missing field `from`"},
      {R"({"from": 1})", Context::direct, "invalid type: integer `1`, expected a string"},
      {R"({"from": "a", "source": "b", "to": "c"})", Context::direct, "duplicate field `from`"},
      {R"(7)", Context::direct, "invalid type: integer `7`, expected struct Edge"},
  };
  for (const auto& c : cases) {
    auto r = read_edge(J(c.text), c.context);
    EXPECT_EQ(r ? std::string() : r.error(), c.expect) << c.text;
  }
}

// With this flag even the optional `label` needs its place in an array, if only as null. Element
// errors still come before the length error, and objects may go on leaving the member out.
TEST(RecordReading, ArrayListingEveryMember) {
  EXPECT_EQ(read_edge(J(R"(["a", "b"])"), Context::direct, nullptr, true).error(),
            "invalid length 2, expected struct Edge with 3 elements");
  EXPECT_EQ(read_edge(J(R"(["a", 1])"), Context::direct, nullptr, true).error(),
            "invalid type: integer `1`, expected a string");
  EXPECT_TRUE(read_edge(J(R"(["a", "b", null])"), Context::direct, nullptr, true));
  EXPECT_TRUE(read_edge(J(R"({"from": "a", "to": "b"})"), Context::direct, nullptr, true));
}

// Only a repeated key that belongs to a member is an error; the repeated `x` is unknown to the
// table and passes.
TEST(RecordReading, RepeatedKeysInTheText) {
  auto p = platform::json_text::parse_tracking_duplicates(
      R"({"from": "a", "to": "b", "from": "c", "x": 1, "x": 2})");
  ASSERT_TRUE(p);
  EXPECT_EQ(read_edge(p->value, Context::direct, &p->duplicates).error(), "duplicate field `from`");
  auto q = platform::json_text::parse_tracking_duplicates(R"({"from": "a", "to": "b", "x": 1, "x": 2})");
  EXPECT_TRUE(read_edge(q->value, Context::direct, &q->duplicates));
}

// A shape without its own length text names the table's size, in the singular for one member.
TEST(RecordReading, LengthTextFromTheMemberTable) {
  std::string name;
  const Member one[] = {{{"name"}, true, platform::record::into(name, read_string)}};
  const Member two[] = {{{"name"}, true, platform::record::into(name, read_string)},
                        {{"also"}, true, platform::record::into(name, read_string)}};
  const RecordShape shape{.type_text = "struct Named"};
  EXPECT_EQ(platform::record::read_into(J("[]"), shape, one, name).error(),
            "invalid length 0, expected struct Named with 1 element");
  EXPECT_EQ(platform::record::read_into(J(R"(["a"])"), shape, two, name).error(),
            "invalid length 1, expected struct Named with 2 elements");
  EXPECT_EQ(platform::record::read_into(J(R"({"name": "b"})"), shape, one, name), "b");
}

// A table built once for its record type reads into each record it is handed, in both forms.
TEST(RecordReading, ATableBuiltOnceForItsType) {
  // These entries name members of the type rather than one object's fields, so the table holds no
  // reference to a record and can be shared by every read, unlike the one in `read_edge`.
  static const Member members[] = {
      {{"from", "source"}, true, platform::record::into(&Edge::from, read_string)},
      {{"to"}, true, platform::record::into(&Edge::to, read_string)},
      {{"label"}, false, platform::record::into_optional(&Edge::label, read_string)},
  };
  const RecordShape shape{.type_text = "struct Edge", .length_text = "struct Edge with 3 elements"};
  auto first = read_new<Edge>(J(R"({"source": "a", "to": "b", "label": null})"), shape, members);
  auto second = read_new<Edge>(J(R"(["c", "d", "e"])"), shape, members);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->from, "a");
  EXPECT_EQ(first->to, "b");
  EXPECT_FALSE(first->label);
  EXPECT_EQ(second->from, "c");
  EXPECT_EQ(second->label, "e");
  EXPECT_EQ(read_new<Edge>(J(R"({"from": "a"})"), shape, members).error(), "missing field `to`");
  EXPECT_EQ(read_new<Edge>(J(R"(["a"])"), shape, members).error(),
            "invalid length 1, expected struct Edge with 3 elements");
}

}  // namespace
