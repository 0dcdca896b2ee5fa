/*
 * Checks how a flow step is read from JSON and written back: `op` selects one of three kinds, and
 * the remaining entries are read as members of that kind. Rows give either the written JSON, with
 * sorted keys and unset members left out, or the error message. Whole steps go through
 * expect_steps, while the tables for counts and triggers hold one nested value that form_box_with
 * places in a collect-fields step. Reading ends at the first error, so several rows also fix which
 * of two faults is reported.
 */
#include "definition_kernel/model/flow_step.hpp"

#include <gtest/gtest.h>

#include "read_cases.hpp"

namespace definition_kernel {
namespace {

using testing::ReadCase;

// Ties the shared table runner to the step reader and writer, so a row needs only an input and its
// expected text.
void expect_steps(std::span<const ReadCase> cases) {
  testing::expect_cases(cases, read_flow_step, write_flow_step);
}

// A step whose contents are `contents` placed after the op.
std::string form_box_with(std::string_view contents) {
  // The comma is fixed, so `contents` needs at least one member for the text to be valid JSON.
  return R"({"op": "collect-fields", )" + std::string(contents) + "}";
}

// `op` must match exactly, case included, and is checked before the members: a bad `chooseMin`
// without an op is reported as a missing `op`. A bare string is not a short form of a step, even
// if it names a valid op.
TEST(FlowStep, Op) {
  const ReadCase cases[] = {
      {R"({"op": "collect-fields"})", R"({"fields":[],"op":"collect-fields"})"},
      {R"({"id": "a"})", "missing field `op`"},
      {R"({"op": "Collect-Fields"})",
       "unknown variant `Collect-Fields`, expected one of `collect-fields`, `decide-next-step`, "
       "`apply-subject-change`"},
      {R"({"op": null})", "invalid type: null, expected variant identifier"},
      {R"({"op": 0})", "invalid type: integer `0`, expected variant identifier"},
      {R"(3)", "invalid type: integer `3`, expected internally tagged enum FlowStep"},
      {R"("collect-fields")",
       "invalid type: string \"collect-fields\", expected internally tagged enum FlowStep"},
      {R"(null)", "invalid type: null, expected internally tagged enum FlowStep"},
      // The op is read before any other entry, whatever the byte order of the keys.
      {R"({"op": "bogus", "fields": 5})",
       "unknown variant `bogus`, expected one of `collect-fields`, `decide-next-step`, "
       "`apply-subject-change`"},
      {R"({"chooseMin": -1})", "missing field `op`"},
  };
  expect_steps(cases);
}

// The counts have several accepted names but are written under one: `unlockNumber` becomes
// `chooseMin`, `max-number` becomes `chooseMax`, `enable-number` becomes `continueAmount` and
// `cancelNumber` becomes `cancelAmount`. The counts are not compared with each other, so a
// continueAmount of 9 beside a cancelAmount of 0 is read without error. A false flag is written
// like a missing one, and `freshness` is written as "copied" when the input leaves it out.
TEST(FlowStep, FormBoxMembers) {
  // What is written when nothing is set: `fields` stays even when empty, while the other empty
  // lists disappear.
  const std::string empty_box = R"({"fields":[],"op":"collect-fields"})";
  const ReadCase cases[] = {
      {R"({"op": "collect-fields", "id": "a", "unlockNumber": 1, "max-number": 2, "enable-number": 2,
           "cancelNumber": 3, "assignment-strategy": "direct"})",
       R"({"assignmentStrategy":"direct","cancelAmount":3,"chooseMax":2,"chooseMin":1,"continueAmount":2,"fields":[],"id":"a","op":"collect-fields"})"},
      {R"({"op": "collect-fields", "choose-min": 0, "choose-max": 1, "continue-amount": 4, "cancel-amount": 5})",
       R"({"cancelAmount":5,"chooseMax":1,"chooseMin":0,"continueAmount":4,"fields":[],"op":"collect-fields"})"},
      {R"({"op": "collect-fields", "unlock-number": 7, "maxNumber": 8, "enableNumber": 9, "cancel-number": 0})",
       R"({"cancelAmount":0,"chooseMax":8,"chooseMin":7,"continueAmount":9,"fields":[],"op":"collect-fields"})"},
      {R"({"op": "collect-fields", "publish": false, "unpublish": false, "label": null, "role": null})",
       empty_box},
      {R"({"op": "collect-fields", "publish": true, "unpublish": true, "label": "Publish", "role": "System"})",
       R"({"fields":[],"label":"Publish","op":"collect-fields","publish":true,"role":"System","unpublish":true})"},
      {R"({"op": "collect-fields", "publish": null})", "invalid type: null, expected a boolean"},
      {R"({"op": "collect-fields", "unpublish": "true"})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"op": "collect-fields", "fields": null})", "invalid type: null, expected a sequence"},
      {R"({"op": "collect-fields", "fields": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"op": "collect-fields", "layoutOrder": ["b", "a"], "fields": ["a", "b"]})",
       R"({"fields":["a","b"],"layoutOrder":["b","a"],"op":"collect-fields"})"},
      {R"({"op": "collect-fields", "layoutOrder": [null]})", "invalid type: null, expected a string"},
      // Keys of other kinds, hyphenated names without a member and unknown keys are dropped.
      {R"({"op": "collect-fields", "options": 5, "transitionTo": 1, "layout-order": ["x"], "notes": {}})",
       empty_box},
      {R"({"op": "collect-fields", "show": [{"process": "self", "flow": "*", "field": "a", "x": 1}]})",
       R"({"fields":[],"op":"collect-fields","show":[{"field":"a","flow":"*","freshness":"copied","process":"self"}]})"},
      {R"({"op": "collect-fields", "show": [{"process": "self"}]})", "missing field `flow`"},
      {R"({"op": "collect-fields", "prefill": [["a", ["self", "*", "b"], false]]})",
       R"({"fields":[],"op":"collect-fields","prefill":[{"from":{"field":"b","flow":"*","freshness":"copied","process":"self"},"onlyIfEmpty":false,"target":"a"}]})"},
      {R"({"op": "collect-fields", "show": [], "prefill": [], "triggers": [], "layoutOrder": []})",
       empty_box},
      // Of several faulty entries the smallest key is reported.
      {R"({"op": "collect-fields", "fields": 5, "chooseMin": -1})",
       "invalid value: integer `-1`, expected u32"},
  };
  expect_steps(cases);
}

// All names of a member fill one slot, so a second name fails even if the first held null, and the
// message uses the name that is written. Keys are met in byte order, where a hyphen comes before
// letters: `cancel-amount` is read before `cancelNumber`, so its bad value is reported and the
// duplicate is never reached.
TEST(FlowStep, OlderNamesOfOneMemberAreDuplicates) {
  const ReadCase cases[] = {
      {R"({"op": "collect-fields", "chooseMin": 1, "choose-min": 1})", "duplicate field `chooseMin`"},
      {R"({"op": "collect-fields", "chooseMin": null, "unlockNumber": 3})", "duplicate field `chooseMin`"},
      // "unlock-number" sorts first: its value is read, the second key fails whatever its value.
      {R"({"op": "collect-fields", "unlock-number": 1, "unlockNumber": "bad"})",
       "duplicate field `chooseMin`"},
      {R"({"op": "collect-fields", "unlock-number": "bad", "unlockNumber": 1})",
       "invalid type: string \"bad\", expected u32"},
      {R"({"op": "collect-fields", "maxNumber": 1, "max-number": 2})", "duplicate field `chooseMax`"},
      {R"({"op": "collect-fields", "enableNumber": 1, "continueAmount": 2})",
       "duplicate field `continueAmount`"},
      {R"({"op": "collect-fields", "cancel-amount": 1, "cancel-number": 1})",
       "duplicate field `cancelAmount`"},
      {R"({"op": "collect-fields", "assignmentStrategy": "direct", "assignment-strategy": null})",
       "duplicate field `assignmentStrategy`"},
      {R"({"op": "apply-subject-change", "transitionTo": "a", "transition-to": "a"})",
       "duplicate field `transitionTo`"},
      // The first bad value in byte order wins over a later duplicate.
      {R"({"op": "collect-fields", "cancel-amount": -1, "cancelNumber": 1})",
       "invalid value: integer `-1`, expected u32"},
  };
  expect_steps(cases);
}

// The range is 0 to 4294967295, and the spelling of the number decides its type. -0 is an integer
// and reads as 0, but -0.0, 2.0 and 1e3 are floating point and fail although their values are
// whole; the last is reported as 1000.0. null leaves the count unset, whereas 0 is kept and
// written.
TEST(FlowStep, Counts) {
  const struct {
    std::string_view value;
    std::string result;
  } cases[] = {
      {"4294967295", R"({"chooseMax":4294967295,"fields":[],"op":"collect-fields"})"},
      {"0", R"({"chooseMax":0,"fields":[],"op":"collect-fields"})"},
      {"-0", R"({"chooseMax":0,"fields":[],"op":"collect-fields"})"},
      {"-0.0", "invalid type: floating point `-0.0`, expected u32"},
      {"null", R"({"fields":[],"op":"collect-fields"})"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"1.5", "invalid type: floating point `1.5`, expected u32"},
      {"2.0", "invalid type: floating point `2.0`, expected u32"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32"},
      {R"("2")", "invalid type: string \"2\", expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
      {"[]", "invalid type: sequence, expected u32"},
      {"{}", "invalid type: map, expected u32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Places the value under `chooseMax`, so an accepted row shows up under that key in the
    // expected text and null leaves no key at all.
    const auto input = form_box_with(R"("chooseMax": )" + std::string(c.value));
    EXPECT_EQ(testing::read_then_write(input, read_flow_step, write_flow_step), c.result);
  }
}

// Callers may pass values they built in code, where json(1) holds a signed integer.
TEST(FlowStep, CountsBuiltInCode) {
  // `cancelAmount` sorts before `chooseMin`, so the negative value is the first count to be read.
  const json step = {{"op", "collect-fields"}, {"chooseMin", 1}, {"cancelAmount", -1}};
  auto read = read_flow_step(step);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid value: integer `-1`, expected u32");
  // 4294967295 does not fit a signed 32-bit integer, so this needs a range check on the wider
  // value and not a narrowing to int.
  auto box = read_flow_step(json{{"op", "collect-fields"}, {"chooseMin", 1}, {"chooseMax", 4294967295LL}});
  // Must be an ASSERT, since the lines below dereference the result.
  ASSERT_TRUE(box) << box.error();
  EXPECT_EQ(box->form_box()->chooseMin, 1u);
  EXPECT_EQ(box->form_box()->chooseMax, 4294967295u);
}

// `fireAndForget` is another name for `oneWay` and is written as `oneWay`. The mode may be a
// one-key map whose value is null or {}, which is looser than the kind of an edge in a guide,
// where {} fails; 0 fails here too. `definitionId` is reported before `mode` when both are
// missing, and its content is not checked: an empty string is read and written back. In the array
// form only the third element, the label, may be left out.
TEST(FlowStep, Triggers) {
  const struct {
    std::string_view trigger;
    std::string result;
  } cases[] = {
      {R"({"definitionId": "@varirev/x@1.0.0", "mode": "wait", "label": "Go", "extra": 1})",
       R"({"definitionId":"@varirev/x@1.0.0","label":"Go","mode":"wait"})"},
      {R"({"definitionId": "", "mode": "oneWay", "label": null})", R"({"definitionId":"","mode":"oneWay"})"},
      {R"({"definitionId": "d", "mode": "fireAndForget"})", R"({"definitionId":"d","mode":"oneWay"})"},
      {R"({"definitionId": "d", "mode": {"wait": null}})", R"({"definitionId":"d","mode":"wait"})"},
      {R"({"definitionId": "d", "mode": {"fireAndForget": {}}})", R"({"definitionId":"d","mode":"oneWay"})"},
      {R"({"definitionId": "@varirev/economic-intent@1.0.0"})", "missing field `mode`"},
      {R"({"mode": "wait"})", "missing field `definitionId`"},
      {R"({})", "missing field `definitionId`"},
      {R"({"definitionId": "d", "mode": "Wait"})",
       "unknown variant `Wait`, expected one of `fireAndForget`, `oneWay`, `wait`"},
      {R"({"definitionId": "d", "mode": {"later": null}})",
       "unknown variant `later`, expected one of `fireAndForget`, `oneWay`, `wait`"},
      {R"({"definitionId": "d", "mode": {"wait": 0}})", "invalid type: integer `0`, expected unit"},
      {R"({"definitionId": "d", "mode": {}})", "invalid value: map, expected map with a single key"},
      {R"({"definitionId": "d", "mode": null})", "invalid type: null, expected string or map"},
      {R"({"definitionId": "d", "mode": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"definitionId": null, "mode": "wait"})", "invalid type: null, expected a string"},
      {R"(["@varirev/economic-intent@1.0.0", "wait"])",
       R"({"definitionId":"@varirev/economic-intent@1.0.0","mode":"wait"})"},
      {R"(["@varirev/economic-intent@1.0.0"])",
       "invalid length 1, expected struct FormBoxTrigger with 3 elements"},
      {R"(["d", "wait", "L", 4])", "invalid length 4, expected 3 elements in sequence"},
      {R"("d")", "invalid type: string \"d\", expected struct FormBoxTrigger"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    const auto input = form_box_with(R"("triggers": [)" + std::string(c.trigger) + "]");
    // Only JSON results are wrapped in the step; `triggers` sorts after `op`, so it closes the
    // object. Error messages carry no position, so they are the same for a nested trigger as they
    // would be alone.
    const auto expected = c.result.starts_with("{")
                              ? R"({"fields":[],"op":"collect-fields","triggers":[)" + c.result + "]}"
                              : c.result;
    EXPECT_EQ(testing::read_then_write(input, read_flow_step, write_flow_step), expected);
  }
}

// Each kind knows only its own members, so `fields` is skipped here even when its value is the
// number 5, which a collect-fields step would reject. `transition-to` works on
// apply-subject-change but is an unknown key inside an option, where it is dropped without an
// error and the option is written without a target. `options` is written even when empty, but null
// in its place is an error.
TEST(FlowStep, OlderKinds) {
  const ReadCase cases[] = {
      {R"({"op": "decide-next-step", "id": "d1"})", R"({"id":"d1","op":"decide-next-step","options":[]})"},
      {R"({"op": "decide-next-step", "fields": 5, "label": "Pick", "options": [{"id": "o1", "label": null}]})",
       R"({"label":"Pick","op":"decide-next-step","options":[{"id":"o1"}]})"},
      {R"({"op": "decide-next-step", "options": [{"label": "x"}]})", "missing field `id`"},
      {R"({"op": "decide-next-step", "options": [{"id": "o1", "transition-to": "x"}]})",
       R"({"op":"decide-next-step","options":[{"id":"o1"}]})"},
      {R"({"op": "decide-next-step", "options": [{"id": "o1", "transitionTo": "x"}]})",
       R"({"op":"decide-next-step","options":[{"id":"o1","transitionTo":"x"}]})"},
      {R"({"op": "decide-next-step", "options": [["o1"]]})",
       R"({"op":"decide-next-step","options":[{"id":"o1"}]})"},
      {R"({"op": "decide-next-step", "options": [[]]})",
       "invalid length 0, expected struct FlowDecision with 3 elements"},
      {R"({"op": "decide-next-step", "options": [["o1", "L", "t", "x"]]})",
       "invalid length 4, expected 3 elements in sequence"},
      {R"({"op": "decide-next-step", "options": [7]})",
       "invalid type: integer `7`, expected struct FlowDecision"},
      {R"({"op": "decide-next-step", "options": null})", "invalid type: null, expected a sequence"},
      {R"({"op": "apply-subject-change", "transition-to": "done"})",
       R"({"op":"apply-subject-change","transitionTo":"done"})"},
      {R"({"op": "apply-subject-change", "id": "s", "fields": ["a"]})",
       R"({"id":"s","op":"apply-subject-change"})"},
  };
  expect_steps(cases);
}

// The first element is the op and the rest are the members of that kind by position, so changing
// the member order changes what existing arrays mean. Lengths in errors leave out the op:
// seventeen elements are reported as 16 where 15 are expected. The numbers 1, 2, 3, 4 land in
// chooseMin, chooseMax, continueAmount and cancelAmount. Trailing members may be missing, but null
// is refused for `fields` and `publish` just as in the object form.
TEST(FlowStep, ArrayForm) {
  const ReadCase cases[] = {
      {R"(["collect-fields", "a", ["title"]])", R"({"fields":["title"],"id":"a","op":"collect-fields"})"},
      {R"(["collect-fields", "a", [], [], [], [], "L", "R", true, false, "direct", 1, 2, 3, 4,
           [["d", "wait"]]])",
       R"({"assignmentStrategy":"direct","cancelAmount":4,"chooseMax":2,"chooseMin":1,"continueAmount":3,"fields":[],"id":"a","label":"L","op":"collect-fields","publish":true,"role":"R","triggers":[{"definitionId":"d","mode":"wait"}]})"},
      {R"(["collect-fields", "a", [], [], [], [], "L", "R", true, false, "direct", 1, 2, 3, 4, [], "x"])",
       "invalid length 16, expected 15 elements in sequence"},
      {R"(["collect-fields", null, null])", "invalid type: null, expected a sequence"},
      {R"(["collect-fields", null, [], [], [], [], null, null, null])",
       "invalid type: null, expected a boolean"},
      {R"([])", "missing field `op`"},
      {R"(["Collect"])",
       "unknown variant `Collect`, expected one of `collect-fields`, `decide-next-step`, "
       "`apply-subject-change`"},
      {R"([1])", "invalid type: integer `1`, expected variant identifier"},
      {R"(["decide-next-step", "d", "L", [["o"]]])",
       R"({"id":"d","label":"L","op":"decide-next-step","options":[{"id":"o"}]})"},
      {R"(["decide-next-step", "d", "L", [], 1])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["apply-subject-change", "s1", "done"])",
       R"({"id":"s1","op":"apply-subject-change","transitionTo":"done"})"},
      {R"(["apply-subject-change", "s1", "done", "x"])", "invalid length 3, expected 2 elements in sequence"},
  };
  expect_steps(cases);
}

}  // namespace
}  // namespace definition_kernel
