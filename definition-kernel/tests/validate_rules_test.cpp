/*
 * Checks what validation reports for a field's value: which rules fire, on which part of the
 * value, and with what message, level and path. Most cases are table rows that run_cases turns
 * into a one-field validation, comparing the rule messages and dropping shape violations, so a row
 * may use a value that does not fit the field's shape. Tests that compare whole violations call
 * validate_field or validate_thing directly. A value passed as a null pointer means the field is
 * absent, which the rules often treat differently from a JSON null.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "definition_kernel/engine/validate.hpp"
#include "platform/text.hpp"
#include "test_json.hpp"

namespace definition_kernel {
namespace {

using Kind = Shape::Kind;

// Keeps the report's order and, unlike run_cases, keeps shape violations too, so a test using it
// also shows that the shape raised nothing.
std::vector<std::string> messages(const ValidationReport& report) {
  std::vector<std::string> out;
  for (const auto& v : report.violations) out.push_back(v.message);
  return out;
}

// Builds a field "f" that carries a single rule. The spaces around the label are deliberate: the
// expected text "Amount is required" holds only if the label is trimmed before it is quoted. The
// default shape is decimal, so text values also raise a shape violation unless the caller passes
// another shape.
ResolvedField field_with(Rule rule, Shape shape = Shape(Kind::Decimal)) {
  return ResolvedField{
      .field_id = "f", .shape = std::move(shape), .rules = {std::move(rule)}, .label = "  Amount  "};
}

// One row of a rule table. The expected list is compared whole and in order, so an empty list
// means that the rule must stay silent.
struct RuleCase {
  const char* name;
  Rule rule;
  std::optional<json> value;  // absent: the field has no value
  std::vector<std::string> expected;
};

// Only the rule's violations count here; shape violations are left out.
void run_cases(const std::vector<RuleCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = field_with(c.rule);
    // These are the other fields that field-equals can look up by name. The field under test, "f",
    // is not among them, because its value is passed separately.
    FieldValues values{{"confirm", json("yes")},
                       {"list", json::parse("[1, 2]")},
                       {"obj", json::parse(R"({"a": 1, "b": 2})")}};
    // std::nullopt becomes a null pointer, while json() is passed as a value that is present and
    // null. The pointer refers into the row itself, which outlives the call.
    auto report = validate_field(field, c.value ? &*c.value : nullptr, values);
    std::vector<std::string> rule_messages;
    for (const auto& v : report.violations) {
      if (v.rule != "shape") rule_messages.push_back(v.message);
    }
    EXPECT_EQ(rule_messages, c.expected);
  }
}

// Absent and null are separate cases. The required rule reports both; one-of and field-equals
// report null but skip an absent value; length and pattern skip both. A blank text counts as
// missing for required, even when its blank is the wide space U+3000, but false, 0, [] and {}
// count as given.
TEST(RuleChecks, KindByCase) {
  const std::string req = "Amount is required";
  // Bounds are quoted as plain decimal numbers: 5.0 gives "5", 0.0000001 keeps its zeros and 1e21
  // is written out in full. Only numbers are compared, so the text "-5" passes a minimum of 0, and
  // a bound given as the text "0" checks nothing.
  const std::string at_least_0 = "must be at least 0";
  // Length counts code points: "héllo" takes 6 bytes in UTF-8 but has length 5, so it passes with
  // min and max both 5 and fails max 4. Arrays count elements and objects count members. The
  // minimum is checked first and ends the check: "a" with min 2 and max 1 breaks both bounds but
  // gives one message.
  const std::vector<RuleCase> cases = {
      {"required absent", {.rule = "required"}, std::nullopt, {req}},
      {"required null", {.rule = "required"}, json(), {req}},
      {"required blank", {.rule = "required"}, json("  \u3000 "), {req}},
      {"required false", {.rule = "required"}, json(false), {}},
      {"required 0", {.rule = "required"}, json(0), {}},
      {"required []", {.rule = "required"}, json::array(), {}},
      {"required {}", {.rule = "required"}, json::object(), {}},
      {"required ignores path", {.rule = "required", .path = "x"}, json("v"), {}},
      {"length min first", {.rule = "length", .min = 2, .max = 1}, json("a"), {"length must be at least 2"}},
      {"length max", {.rule = "length", .max = 4}, json("héllo"), {"length must be at most 4"}},
      {"length code points", {.rule = "length", .min = 5, .max = 5}, json("héllo"), {}},
      {"length array", {.rule = "length", .min = 3}, json::parse("[1, 2]"), {"length must be at least 3"}},
      {"length object",
       {.rule = "length", .max = 0},
       json::parse(R"({"a": 1})"),
       {"length must be at most 0"}},
      {"length negative min", {.rule = "length", .min = -1}, json(""), {}},
      {"length number skipped", {.rule = "length", .min = 3}, json(5), {}},
      {"length absent skipped", {.rule = "length", .min = 3}, std::nullopt, {}},
      {"length no bounds", {.rule = "length"}, json(""), {}},
      {"length null skipped", {.rule = "length", .min = 3}, json(), {}},
      {"one-of null",
       {.rule = "one-of", .options = std::vector<json>{"a", "b"}},
       json(),
       {"value is not one of the allowed options"}},
      {"one-of absent", {.rule = "one-of", .options = std::vector<json>{"a", "b"}}, std::nullopt, {}},
      {"one-of 1.0 vs 1",
       {.rule = "one-of", .options = std::vector<json>{1, 2}},
       json(1.0),
       {"value is not one of the allowed options"}},
      {"one-of 1", {.rule = "one-of", .options = std::vector<json>{1, 2}}, json(1), {}},
      {"one-of -0 from text is 0", {.rule = "one-of", .options = std::vector<json>{0}}, test_json::parse("-0"), {}},
      {"one-of empty",
       {.rule = "one-of", .options = std::vector<json>{}},
       json("a"),
       {"value is not one of the allowed options"}},
      {"one-of no options", {.rule = "one-of"}, json("a"), {}},
      {"minimum exclusive 0",
       {.rule = "minimum", .value = json(0), .exclusive = true},
       json(0),
       {"must be at least 0 (exclusive)"}},
      {"minimum exclusive 0.5", {.rule = "minimum", .value = json(0), .exclusive = true}, json(0.5), {}},
      {"minimum inclusive 0", {.rule = "minimum", .value = json(0)}, json(0), {}},
      {"minimum inclusive -1", {.rule = "minimum", .value = json(0)}, json(-1), {at_least_0}},
      {"minimum exclusive false",
       {.rule = "minimum", .value = json(0), .exclusive = false},
       json(-1),
       {at_least_0}},
      {"minimum float bound", {.rule = "minimum", .value = json(2.5)}, json(2), {"must be at least 2.5"}},
      {"minimum tiny bound",
       {.rule = "minimum", .value = json(0.0000001)},
       json(0),
       {"must be at least 0.0000001"}},
      {"minimum whole float bound", {.rule = "minimum", .value = json(5.0)}, json(4), {"must be at least 5"}},
      {"minimum string target", {.rule = "minimum", .value = json(0)}, json("-5"), {}},
      {"minimum string bound", {.rule = "minimum", .value = json("0")}, json(-5), {}},
      {"minimum no value", {.rule = "minimum", .min = 3}, json(-5), {}},
      {"minimum null target", {.rule = "minimum", .value = json(0)}, json(), {}},
      {"minimum boolean target", {.rule = "minimum", .value = json(0)}, json(false), {}},
      {"maximum unsigned target",
       {.rule = "maximum", .value = json(-3)},
       json(18446744073709551615u),
       {"must be at most -3"}},
      {"maximum huge bound",
       {.rule = "maximum", .value = json(1e21)},
       json(2e21),
       {"must be at most 1000000000000000000000"}},
      {"maximum -3", {.rule = "maximum", .value = json(-3)}, json(-2), {"must be at most -3"}},
      {"maximum exclusive",
       {.rule = "maximum", .value = json(-3), .exclusive = true},
       json(-3),
       {"must be at most -3 (exclusive)"}},
      {"maximum inclusive", {.rule = "maximum", .value = json(-3)}, json(-3), {}},
      {"pattern found", {.rule = "pattern", .pattern = "ab"}, json("xxabyy"), {}},
      {"pattern missing", {.rule = "pattern", .pattern = "ab"}, json("ba"), {"must match pattern /ab/"}},
      {"pattern anchored",
       {.rule = "pattern", .pattern = "^ab$"},
       json("xab"),
       {"must match pattern /^ab$/"}},
      {"pattern $ before newline",
       {.rule = "pattern", .pattern = "^ab$"},
       json("ab\n"),
       {"must match pattern /^ab$/"}},
      {"pattern invalid",
       {.rule = "pattern", .pattern = "("},
       json("x"),
       {"rule has an invalid regular expression: /(/"}},
      {"pattern invalid number skipped", {.rule = "pattern", .pattern = "("}, json(5), {}},
      {"pattern invalid absent skipped", {.rule = "pattern", .pattern = "("}, std::nullopt, {}},
      {"pattern invalid null skipped", {.rule = "pattern", .pattern = "("}, json(), {}},
      {"pattern without pattern", {.rule = "pattern"}, json("x"), {}},
      {"pattern case", {.rule = "pattern", .pattern = "AB"}, json("ab"), {"must match pattern /AB/"}},
      {"pattern inline flag", {.rule = "pattern", .pattern = "(?i)AB"}, json("ab"), {}},
      {"field-equals missing other",
       {.rule = "field-equals", .field = "nope"},
       json("yes"),
       {"must equal field 'nope'"}},
      {"field-equals equal", {.rule = "field-equals", .field = "confirm"}, json("yes"), {}},
      {"field-equals unequal",
       {.rule = "field-equals", .field = "confirm"},
       json("no"),
       {"must equal field 'confirm'"}},
      {"field-equals null target",
       {.rule = "field-equals", .field = "confirm"},
       json(),
       {"must equal field 'confirm'"}},
      {"field-equals absent", {.rule = "field-equals", .field = "confirm"}, std::nullopt, {}},
      {"field-equals no field", {.rule = "field-equals"}, json("yes"), {"must equal field '?'"}},
      {"field-equals array order",
       {.rule = "field-equals", .field = "list"},
       json::parse("[2, 1]"),
       {"must equal field 'list'"}},
      {"field-equals object order",
       {.rule = "field-equals", .field = "obj"},
       json::parse(R"({"b": 2, "a": 1})"),
       {}},
      {"unknown kind", {.rule = "balances-with", .field = "x"}, json(), {}},
      {"kind is case-sensitive", {.rule = "Required"}, std::nullopt, {}},
  };
  // The last two rows show that an unknown kind is ignored, not reported. Kinds match by exact
  // case, so "Required" stays silent on an absent value that "required" would report.
  run_cases(cases);
}

TEST(RuleChecks, InvalidPatternIsAWarningWhateverTheLevel) {
  const json text = "x";
  // The rule asks for level Invariant, but a pattern that does not compile is reported as a
  // Warning, since the fault lies in the rule and not in the value. The rule's path "$" is still
  // carried over.
  auto report = validate_field(
      field_with({.rule = "pattern", .level = EnforcementLevel::Invariant, .path = "$", .pattern = "("},
                 Shape(Kind::String)),
      &text, {});
  ASSERT_EQ(report.violations.size(), 1u);
  EXPECT_EQ(report.violations[0], (Violation{"f", "$", "pattern", EnforcementLevel::Warning,
                                             "rule has an invalid regular expression: /(/"}));
}

TEST(RuleChecks, ViolationCarriesRuleKindLevelAndPathAsWritten) {
  // The integer 0 fits the default decimal shape, so the minimum of 1 raises the single violation
  // counted below.
  const json zero = 0;
  auto report = validate_field(
      field_with(
          {.rule = "minimum", .level = EnforcementLevel::Recommendation, .path = "", .value = json(1)}),
      &zero, {});
  ASSERT_EQ(report.violations.size(), 1u);
  // The empty path must come back as an empty string, not as a missing path, even though both
  // select the whole value.
  EXPECT_EQ(report.violations[0],
            (Violation{"f", "", "minimum", EnforcementLevel::Recommendation, "must be at least 1"}));
}

// What a message quotes of the document (a label, a field id, a pattern, a bound) is cut to an excerpt.
TEST(RuleChecks, MessagesQuoteAnExcerptOfLongTokens) {
  const std::string long_text(100'000, 'x'), excerpt = platform::text::excerpt(long_text);
  ResolvedField labelled{
      .field_id = "f", .shape = Shape(Kind::String), .rules = {{.rule = "required"}}, .label = long_text};
  // The expected text is built with the same excerpt function, so this pins that the label goes
  // through it without fixing the length of the cut.
  EXPECT_EQ(messages(validate_field(labelled, nullptr, {})),
            std::vector<std::string>{excerpt + " is required"});
  // Each row puts a long token into a different message. The added "(" makes the pattern invalid,
  // which reaches the other pattern message, and 1e300 would take 301 digits if it were written
  // out like the 1e21 bound in the table above.
  const std::pair<Rule, json> cases[] = {
      {{.rule = "field-equals", .field = long_text}, "y"},
      {{.rule = "pattern", .pattern = long_text}, "y"},
      {{.rule = "pattern", .pattern = "(" + long_text}, "y"},
      {{.rule = "minimum", .value = json(1e300)}, 1},
      {{.rule = "record-field-required", .path = long_text}, json::object()},
  };
  for (const auto& [rule, value] : cases) {
    // Only the rule's own violation counts: the shape is not checked here.
    std::vector<std::string> found;
    for (const auto& v : validate_field(field_with(rule), &value, {}).violations)
      if (v.rule != "shape") found.push_back(v.message);
    ASSERT_EQ(found.size(), 1u) << rule.rule;
    // The limit is in bytes and covers the whole message, fixed words included. The failure output
    // is cut as well, so a broken excerpt does not flood the log.
    EXPECT_LE(found[0].size(), 160u) << found[0].substr(0, 100);
  }
}

TEST(RuleChecks, RequiredFallsBackToTheFieldId) {
  // The field starts without a label and is then given one of blanks alone. Both must fall back to
  // the id, so the label has to be trimmed before it is tested for being empty.
  ResolvedField unlabelled{.field_id = "qty", .shape = Shape(Kind::Integer), .rules = {{.rule = "required"}}};
  EXPECT_EQ(messages(validate_field(unlabelled, nullptr, {})), std::vector<std::string>{"qty is required"});
  unlabelled.label = " \t ";
  EXPECT_EQ(messages(validate_field(unlabelled, nullptr, {})), std::vector<std::string>{"qty is required"});
}

TEST(RuleTargets, PathCases) {
  // The bound 10 is above the 5 used in the rows, so a path that reaches the number must give a
  // message. An empty expectation therefore shows that the path led nowhere, not that the value
  // passed.
  auto minimum = [](const char* path) { return Rule{.rule = "minimum", .path = path, .value = json(10)}; };
  auto length = [](const char* path) { return Rule{.rule = "length", .path = path, .min = 10}; };
  const std::string too_small = "must be at least 10";
  // Paths are split at each dot and empty names are kept: "a..b" looks up "a", then "", then "b",
  // and "a." ends at the member "". The whole value is selected by "" or by "$" alone, while
  // "$.address" looks for a member that is really named "$". Array elements cannot be reached, so
  // "a.0" finds nothing in {"a": [5]}, and a path that finds nothing is skipped without a message.
  const std::vector<RuleCase> cases = {
      {"member path", minimum("address.city"), json::parse(R"({"address": {"city": 5}})"), {too_small}},
      {"through a text", minimum("address.city"), json::parse(R"({"address": "x"})"), {}},
      {"length through a text", length("address.city"), json::parse(R"({"address": "x"})"), {}},
      {"missing member", minimum("address.city"), json::parse(R"({"address": {}})"), {}},
      {"dollar member", minimum("$.address"), json::parse(R"({"address": 5})"), {}},
      {"dollar named member", minimum("$.address"), json::parse(R"({"$": {"address": 5}})"), {too_small}},
      {"dollar whole", minimum("$"), json(5), {too_small}},
      {"empty whole", minimum(""), json(5), {too_small}},
      {"empty names kept", minimum("a..b"), json::parse(R"({"a": {"": {"b": 5}}})"), {too_small}},
      {"trailing dot", minimum("a."), json::parse(R"({"a": {"": 5}})"), {too_small}},
      {"no array index", minimum("a.0"), json::parse(R"({"a": [5]})"), {}},
      {"no trimming", minimum(" a"), json::parse(R"({"a": 5})"), {}},
      {"absent value", minimum("a"), std::nullopt, {}},
      {"one-of on path",
       {.rule = "one-of", .path = "k", .options = std::vector<json>{"x"}},
       json::parse(R"({"k": "y"})"),
       {"value is not one of the allowed options"}},
      {"one-of through text",
       {.rule = "one-of", .path = "k.z", .options = std::vector<json>{"x"}},
       json::parse(R"({"k": "y"})"),
       {}},
      {"pattern through text",
       {.rule = "pattern", .path = "k.z", .pattern = "x"},
       json::parse(R"({"k": "y"})"),
       {}},
  };
  run_cases(cases);
}

TEST(RecordFieldRequired, Cases) {
  const std::string start = "record field 'start' is required";
  // Here the path is a single member name and is not split at dots, so "a.b" is satisfied by the
  // key "a.b". A missing path is treated as the empty name.
  auto rule = Rule{.rule = "record-field-required", .path = "start"};
  // Absent, null and blank values are skipped, which leaves reporting them to the required rule.
  // Other values that are not objects, such as 3, false or an array, cannot hold the member and
  // are reported as if it were missing.
  const std::vector<RuleCase> cases = {
      {"member present", rule, json::parse(R"({"start": "2024-01-31"})"), {}},
      {"member null", rule, json::parse(R"({"start": null})"), {start}},
      {"member missing", rule, json::object(), {start}},
      {"text", rule, json("text"), {start}},
      {"number", rule, json(3), {start}},
      {"array", rule, json::array(), {start}},
      {"false", rule, json(false), {start}},
      {"absent", rule, std::nullopt, {}},
      {"null", rule, json(), {}},
      {"blank", rule, json(" "), {}},
      {"path taken whole",
       {.rule = "record-field-required", .path = "a.b"},
       json::parse(R"({"a.b": 1})"),
       {}},
      {"no path",
       {.rule = "record-field-required"},
       json::parse(R"({"a": 1})"),
       {"record field '' is required"}},
  };
  run_cases(cases);
}

TEST(RecordFieldRequired, InventoryDeltaAmountIsExempt) {
  // The record declares no fields, so an empty object fits its shape and whatever is reported
  // comes from the rule.
  auto field = [](std::vector<Capability> capabilities, const char* path) {
    return ResolvedField{.field_id = "delta",
                         .shape = Shape(Kind::Record),
                         .rules = {{.rule = "record-field-required", .path = path}},
                         .capabilities = std::move(capabilities)};
  };
  // No member is ever present in this value, so an empty report can come only from the exemption.
  const json empty = json::object();
  const Capability delta{"inventory-delta"};
  // With inventory-delta present, a text amountPath moves the exemption to the member it names:
  // "qty" becomes exempt and "amount" is required again. A path that is not text, like the 5
  // below, is ignored and "amount" stays exempt.
  const Capability measured{"measured-value", json{{"amountPath", "qty"}}};
  const Capability measured_non_text{"measured-value", json{{"amountPath", 5}}};
  EXPECT_TRUE(validate_field(field({delta}, "amount"), &empty, {}).violations.empty());
  EXPECT_EQ(messages(validate_field(field({delta}, "unit"), &empty, {})),
            std::vector<std::string>{"record field 'unit' is required"});
  EXPECT_TRUE(validate_field(field({delta, measured}, "qty"), &empty, {}).violations.empty());
  EXPECT_EQ(messages(validate_field(field({delta, measured}, "amount"), &empty, {})),
            std::vector<std::string>{"record field 'amount' is required"});
  // The capabilities are listed the other way round here, so inventory-delta has to be found
  // wherever it stands in the list.
  EXPECT_TRUE(validate_field(field({measured_non_text, delta}, "amount"), &empty, {}).violations.empty());
  // A measured-value capability alone exempts nothing; its amountPath matters only beside
  // inventory-delta.
  EXPECT_EQ(messages(validate_field(field({measured}, "qty"), &empty, {})),
            std::vector<std::string>{"record field 'qty' is required"});
}

TEST(Validation, ShapeViolationsFirstThenRulesInOrderThenFieldsInOrder) {
  ResolvedDefinition definition;
  definition.id = "@varirev/order@1.0.0";
  // The rules are chosen so that some stay silent between others that fire: on the array, pattern
  // is skipped and required is satisfied, while length and the empty one-of list report. Rules
  // without a level are expected to report as Invariant.
  definition.fields = {
      ResolvedField{.field_id = "lines",
                    .shape = Shape::list_of(Shape(Kind::Integer)),
                    .rules = {{.rule = "length", .max = 1},
                              {.rule = "pattern", .pattern = "x"},
                              {.rule = "one-of", .options = std::vector<json>{}},
                              {.rule = "required"}}},
      ResolvedField{.field_id = "when",
                    .shape = Shape(Kind::Timestamp),
                    .rules = {{.rule = "pattern", .level = EnforcementLevel::Warning, .pattern = "^9"},
                              {.rule = "field-equals", .field = "lines"}}},
      ResolvedField{
          .field_id = "note", .shape = Shape(Kind::String), .rules = {{.rule = "required"}}, .label = "Note"},
  };
  // The values are given in another order than the fields, and "note" is left out so that its
  // required rule fires. In the list, 1 is an integer, but "a" and 2.0 are not, which gives the
  // paths lines[1] and lines[2].
  FieldValues values{{"when", json("2024-01-31T10")}, {"lines", json::parse(R"([1, "a", 2.0])")}};
  auto report = validate_thing(values, definition);
  // A shape violation does not stop the rules: "when" is not a valid timestamp, yet its pattern
  // and field-equals are still checked. The comparison below covers order as well as content, so
  // moving a field or a rule in the definition changes this list.
  const std::vector<Violation> expected = {
      {"lines[1]", std::nullopt, "shape", EnforcementLevel::Shape, "value does not match shape integer"},
      {"lines[2]", std::nullopt, "shape", EnforcementLevel::Shape, "value does not match shape integer"},
      {"lines", std::nullopt, "length", EnforcementLevel::Invariant, "length must be at most 1"},
      {"lines", std::nullopt, "one-of", EnforcementLevel::Invariant,
       "value is not one of the allowed options"},
      {"when", std::nullopt, "shape", EnforcementLevel::Shape, "value does not match shape timestamp"},
      {"when", std::nullopt, "pattern", EnforcementLevel::Warning, "must match pattern /^9/"},
      {"when", std::nullopt, "field-equals", EnforcementLevel::Invariant, "must equal field 'lines'"},
      {"note", std::nullopt, "required", EnforcementLevel::Invariant, "Note is required"},
  };
  EXPECT_EQ(report.violations, expected);
}

}  // namespace
}  // namespace definition_kernel
