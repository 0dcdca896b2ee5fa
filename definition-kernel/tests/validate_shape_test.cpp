/*
 * Checks what shape_violations reports for parsed JSON values and which texts is_timestamp
 * accepts. The shape tests build a Shape, plain or nested through record_of and list_of, run a
 * value through it, and compare either whole violations or only their locations. One test goes
 * through validate_field instead, to show which values never reach the shape check. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definition_kernel/engine/timestamp_form.hpp"
#include "definition_kernel/engine/validate.hpp"
#include "test_json.hpp"

namespace definition_kernel {
namespace {

using Kind = Shape::Kind;

// Keeps the order of the violations, so comparing the result with a vector checks the order of the
// walk as well as the places.
std::vector<std::string> locations(const std::vector<Violation>& violations) {
  std::vector<std::string> out;
  for (const auto& v : violations) out.push_back(v.field_id);
  return out;
}

// The value is JSON text, so a string case carries its own quotes: "5" is a number and "\"5\"" is
// a string.
struct ShapeCase {
  Kind kind;
  const char* value;
  bool matches;
};

TEST(ShapeViolations, ScalarKinds) {
  // Integer goes by how the number is written, not by its worth: 5.0 and 1e3 are whole but
  // refused, and -0 passes where -0.0 does not. 18446744073709551615 is 2^64 - 1, which fits only
  // an unsigned 64-bit integer, so that number kind has to count too. The Timestamp row is refused
  // as a bare number.
  const ShapeCase cases[] = {
      {Kind::Integer, "5", true},
      {Kind::Integer, "-3", true},
      {Kind::Integer, "-0", true},
      {Kind::Integer, "-0.0", false},
      {Kind::Integer, "5.0", false},
      {Kind::Integer, "1e3", false},
      {Kind::Integer, "\"5\"", false},
      {Kind::Integer, "18446744073709551615", true},
      {Kind::Decimal, "5", true},
      {Kind::Decimal, "5.5", true},
      {Kind::Decimal, "\"5.5\"", false},
      {Kind::ThingReference, "\"\"", true},
      {Kind::ThingReference, "\"any text\"", true},
      {Kind::ThingReference, "1", false},
      {Kind::Null, "null", true},
      {Kind::Null, "0", false},
      {Kind::Null, "false", false},
      {Kind::Boolean, "false", true},
      {Kind::Boolean, "0", false},
      {Kind::String, "\"\"", true},
      {Kind::String, "[]", false},
      {Kind::Record, "{}", true},
      {Kind::Record, "[]", false},
      {Kind::List, "[]", true},
      {Kind::List, "{}", false},
      {Kind::Timestamp, "20240131", false},
  };
  for (const auto& c : cases) {
    auto value = test_json::parse(c.value);
    auto found = shape_violations("qty", value, Shape(c.kind));
    // The rows share the same assertions, so the trace is what names the row that failed.
    SCOPED_TRACE(std::string(shape_kind_text(c.kind)) + " " + c.value);
    if (c.matches) {
      EXPECT_TRUE(found.empty());
    } else {
      // Stops the test here when the count is wrong, before found[0] could be read from an empty
      // vector.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0], (Violation{"qty", std::nullopt, "shape", EnforcementLevel::Shape,
                                     "value does not match shape " + std::string(shape_kind_text(c.kind))}));
    }
  }
}

TEST(ShapeViolations, NullAndAbsentFieldValuesAreNotShapeChecked) {
  // A null would fail an Integer shape if it were checked, as the list test below shows, so an
  // empty result proves the check was skipped.
  ResolvedField field{.field_id = "qty", .shape = Shape(Kind::Integer)};
  json null_value;
  EXPECT_TRUE(validate_field(field, &null_value, {}).violations.empty());
  EXPECT_TRUE(validate_field(field, nullptr, {}).violations.empty());
  ResolvedField nothing{.field_id = "n", .shape = Shape(Kind::Null)};
  EXPECT_TRUE(validate_field(nothing, &null_value, {}).violations.empty());
}

TEST(ShapeViolations, RecordExaminesNamedNonNullMembersInNameOrder) {
  // Declared with b first, so the order a, b expected below can only come from the names.
  auto shape = Shape::record_of({{"b", Shape(Kind::Integer)}, {"a", Shape(Kind::Integer)}});
  auto found = shape_violations("item", json::parse(R"({"a": "one", "b": null, "c": "x"})"), shape);
  EXPECT_EQ(locations(found), std::vector<std::string>{"item.a"});
  // Both wrong: ascending name order.
  found = shape_violations("", json::parse(R"({"b": "x", "a": "y"})"), shape);
  // An empty starting location gives "a", with no leading dot.
  EXPECT_EQ(locations(found), (std::vector<std::string>{"a", "b"}));
}

TEST(ShapeViolations, ListElementsInIndexOrderAndMismatchStopsDescent) {
  auto list = Shape::list_of(Shape(Kind::Integer));
  // A null element is a violation, unlike a null record member, which is passed over.
  EXPECT_EQ(locations(shape_violations("qty", json::parse(R"([1, "x", 2.5, null])"), list)),
            (std::vector<std::string>{"qty[1]", "qty[2]", "qty[3]"}));
  EXPECT_EQ(locations(shape_violations("", json::parse("[true]"), list)), std::vector<std::string>{"[0]"});
  // A list where a record is expected is one violation, its elements are not looked at.
  auto record = Shape::record_of({{"a", Shape(Kind::Integer)}});
  EXPECT_EQ(locations(shape_violations("r", json::parse(R"([{"a": "x"}])"), record)),
            std::vector<std::string>{"r"});
}

TEST(ShapeViolations, NestedLocationsJoin) {
  auto line = Shape::record_of({{"amount", Shape(Kind::Decimal)}, {"sku", Shape(Kind::String)}});
  auto order = Shape::record_of({{"lines", Shape::list_of(line)}});
  // Element 0 fails twice, by text for a decimal and a number for a string. Element 1 only lacks
  // sku, and a missing member is not reported. Element 2 fails in amount alone.
  auto value =
      json::parse(R"({"lines": [{"amount": "1", "sku": 7}, {"amount": 2}, {"sku": "x", "amount": []}]})");
  EXPECT_EQ(
      locations(shape_violations("order", value, order)),
      (std::vector<std::string>{"order.lines[0].amount", "order.lines[0].sku", "order.lines[2].amount"}));
}

TEST(ShapeViolations, DeepValueDoesNotExhaustTheStack) {
  Shape shape = Shape(Kind::Integer);
  json value = 1;
  // Shape and value grow together, so they match at each of the 5000 levels and the check has to
  // go all the way down to the 1.
  for (int i = 0; i < 5000; ++i) {
    shape = Shape::list_of(std::move(shape));
    json wrapped = json::array();
    // Moving avoids copying the whole nest built so far in every round.
    wrapped.push_back(std::move(value));
    value = std::move(wrapped);
  }
  EXPECT_TRUE(shape_violations("deep", value, shape).empty());
}

TEST(Timestamp, Forms) {
  // Only the form counts, so month 13 and day 45 pass. Seconds, fraction and zone can each be left
  // out, and a fraction may follow the minutes directly.
  const char* accepted[] = {
      "2024-01-31",
      "2024-01-31T10:20",
      "2024-01-31 10:20:30.5Z",
      "2024-01-31T10:20+0100",
      "2024-01-31T10:20:30-01:00",
      "2024-01-31T10:20.5",
      "2024-13-45",
      "\u0662\u0660\u0662\u0664-\u0660\u0661-\u0663\u0661",  // Arabic-Indic digits
      "２０２４-０１-３１T１０:２０",                        // full-width digits
  };
  const char* refused[] = {
      "2024-1-31",
      "2024-01-31T10",
      "2024-01-31Z",
      "2024-01-31t10:20",
      "20240131",
      "2024-01-31\n",
      "2024-01-31T10:20\n",
      "2024-01-31T10:20:3",
      "2024-01-31T10:20.",
      "2024-01-31T10:20+01:0",
      "2024-01-31T10:20+010",
      "2024-01-31T10:20Z0",
      " 2024-01-31",
      "",
      "2024-01-31T",
      "2024-01-31T10:20:30.5Zz",
      "ⅰ024-01-31",  // a letter number is no decimal digit
  };
  for (const char* text : accepted) EXPECT_TRUE(is_timestamp(text)) << text;
  for (const char* text : refused) EXPECT_FALSE(is_timestamp(text)) << text;
}

}  // namespace
}  // namespace definition_kernel
