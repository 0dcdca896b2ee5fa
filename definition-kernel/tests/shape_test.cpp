/*
 * Checks how shapes are read from JSON, written back and copied. Both table tests send each input
 * through one helper, which hands it to read_shape either directly or wrapped as the item of a
 * list, so one table can hold the rules for both positions. Accepted input is compared by its
 * compact written text and then read again. Refused input is compared by the whole error message,
 * so a change of wording fails here too.
 */
#include "definition_kernel/model/shape.hpp"

#include <gtest/gtest.h>

#include "platform/json_text.hpp"
#include "test_json.hpp"

namespace definition_kernel {
namespace {

using test_json::parse;

// A shape read at the top of a "shape" key, or nested as a list's item (where numeric kinds work).
Result<Shape> read(std::string_view text, bool nested) {
  if (!nested) return read_shape(parse(text));
  // The outer list has its kind spelled out and is valid by itself, so an error returned from here
  // comes from the inner text.
  auto list = read_shape(json{{"kind", "list"}, {"items", parse(text)}});
  if (!list) return std::unexpected(list.error());
  return std::move(*list->items);
}

struct ReadCase {
  const char* input;
  bool nested;
  const char* written;
};

TEST(Shape, ReadsAndWritesBack) {
  // The rows show what reading normalises: "text" is written as "string", a record without fields
  // gets an empty map, and keys the kind does not use, such as min or label, are dropped. In the
  // array form the kind comes first and its content second, so [8, [0]] is a list of null.
  const ReadCase cases[] = {
      {R"({"kind": "text"})", false, R"({"kind":"string"})"},
      {R"({"kind": "record"})", false, R"({"fields":{},"kind":"record"})"},
      {R"({"kind": "integer", "min": 0, "label": "x"})", false, R"({"kind":"integer"})"},
      {R"({"kind": "thing-reference", "items": 5})", false, R"({"kind":"thing-reference"})"},
      {R"(["list", {"kind": "string"}])", false, R"({"items":{"kind":"string"},"kind":"list"})"},
      {R"(["record"])", false, R"({"fields":{},"kind":"record"})"},
      {R"({"kind": "record", "fields": {"b": {"kind": "integer"}, "a": ["timestamp"]}})", false,
       R"({"fields":{"a":{"kind":"timestamp"},"b":{"kind":"integer"}},"kind":"record"})"},
      {R"({"kind": "list", "items": {"kind": "list", "items": {"kind": "decimal"}}})", false,
       R"({"items":{"items":{"kind":"decimal"},"kind":"list"},"kind":"list"})"},
      // Nested kinds may be variant indexes; the index table has no "text", so 4 is string, 5 timestamp.
      {R"({"kind": 2})", true, R"({"kind":"integer"})"},
      {R"({"kind": 4})", true, R"({"kind":"string"})"},
      {R"({"kind": 5})", true, R"({"kind":"timestamp"})"},
      {R"([8, [0]])", true, R"({"items":{"kind":"null"},"kind":"list"})"},
      {R"({"kind": 7, "fields": {"x": {"kind": 1}}})", true,
       R"({"fields":{"x":{"kind":"boolean"}},"kind":"record"})"},
  };
  for (const auto& c : cases) {
    auto shape = read(c.input, c.nested);
    ASSERT_TRUE(shape) << c.input << ": " << shape.error();
    EXPECT_EQ(platform::json_text::write_compact(write_shape(*shape)), c.written) << c.input;
    // Writing spells kinds as names, so this second read needs no wrapping list even when the row
    // began with a numeric kind.
    EXPECT_EQ(read_shape(write_shape(*shape)), *shape) << c.input;
  }
}

TEST(Shape, ReadErrors) {
  // Ten names are listed because text is accepted beside string, while an index must be below 9.
  // So 9 is a value error, but -1, 2.0 and true are already the wrong type for a kind.
  const std::string kinds =
      "one of `null`, `boolean`, `integer`, `decimal`, `string`, `text`, `timestamp`, `thing-reference`, "
      "`record`, `list`";
  const struct {
    const char* input;
    bool nested;
    std::string error;
  } cases[] = {
      {R"({"kind": "list"})", false, "missing field `items`"},
      {R"({})", false, "missing field `kind`"},
      {R"([])", false, "missing field `kind`"},
      {R"({"kind": "Text"})", false, "unknown variant `Text`, expected " + kinds},
      {R"({"kind": "String"})", false, "unknown variant `String`, expected " + kinds},
      {R"({"kind": "thing_reference"})", true, "unknown variant `thing_reference`, expected " + kinds},
      {R"("string")", false, "invalid type: string \"string\", expected internally tagged enum Shape"},
      {R"(null)", false, "invalid type: null, expected internally tagged enum Shape"},
      {R"(3)", true, "invalid type: integer `3`, expected internally tagged enum Shape"},
      {R"({"kind": 2})", false, "invalid type: integer `2`, expected variant identifier"},
      {R"([2])", false, "invalid type: integer `2`, expected variant identifier"},
      {R"({"kind": 9})", true, "invalid value: integer `9`, expected variant index 0 <= i < 9"},
      {R"({"kind": -1})", true, "invalid type: integer `-1`, expected variant identifier"},
      {R"({"kind": 2.0})", true, "invalid type: floating point `2.0`, expected variant identifier"},
      {R"({"kind": true})", true, "invalid type: boolean `true`, expected variant identifier"},
      {R"(["string", 1])", false, "invalid length 1, expected 0 elements in sequence"},
      {R"(["list"])", false, "invalid length 0, expected struct variant Shape::List with 1 element"},
      {R"(["list", ["null"], ["null"]])", false, "invalid length 2, expected 1 element in sequence"},
      {R"(["record", {}, {}])", false, "invalid length 2, expected 1 element in sequence"},
      {R"({"kind": "record", "fields": []})", false, "invalid type: sequence, expected a map"},
      // Fields are read in byte order and the first error ends the read.
      {R"({"kind": "record", "fields": {"b": {}, "a": {"kind": "bad"}}})", false,
       "unknown variant `bad`, expected " + kinds},
      {R"({"kind": "list", "items": {"kind": "list"}})", false, "missing field `items`"},
  };
  for (const auto& c : cases) {
    auto shape = read(c.input, c.nested);
    ASSERT_FALSE(shape) << c.input;
    EXPECT_EQ(shape.error(), c.error) << c.input;
  }
}

TEST(Shape, CopiesAreDeep) {
  const Shape original = Shape::list_of(Shape::record_of({{"a", Shape(Shape::Kind::Integer)}}));
  Shape copy = original;
  // Changes a node two levels down, through the list's item and the record's field map; a copy
  // that shared either level would change the original as well.
  copy.items->fields.at("a").kind = Shape::Kind::Decimal;
  EXPECT_EQ(original.items->fields.at("a").kind, Shape::Kind::Integer);
  EXPECT_NE(copy, original);
}

}  // namespace
}  // namespace definition_kernel
