/*
 * Checks the JSON form of a single validation rule in both directions, along with the enforcement
 * levels attached to it. Parsed text goes through read_rule, which gives a rule or an error
 * message, and write_rule turns the rule back into JSON that is compared as compact text. Error
 * messages are compared in full, so their wording and the order in which problems are noticed are
 * part of the expected behaviour. The last test ties each level to its JSON text, its display name
 * and whether it blocks.
 */
#include "definition_kernel/model/rule.hpp"

#include <gtest/gtest.h>

#include "platform/json_text.hpp"
#include "test_json.hpp"

namespace definition_kernel {
namespace {

using test_json::parse;

// Reading is lenient and writing is canonical: unknown keys are dropped, null optional values
// count as absent, a missing level becomes invariant, and keys come out sorted. A null inside
// `options` is a real choice and stays.
TEST(Rule, ReadsAndWritesBack) {
  // A rule may also be an array, read by position: rule, level, path, value, exclusive, min, max,
  // pattern, options, definition, field. Trailing elements may be left out, so ["required",
  // "warning", "a.b"] sets the first three.
  const struct {
    const char* input;
    const char* written;
  } cases[] = {
      {R"({"rule": "required"})", R"({"level":"invariant","rule":"required"})"},
      {R"({"rule": "minimum", "path": "amount", "value": 0, "exclusive": true})",
       R"({"exclusive":true,"level":"invariant","path":"amount","rule":"minimum","value":0})"},
      {R"({"rule": "x", "level": {"warning": null}})", R"({"level":"warning","rule":"x"})"},
      {R"({"rule": "x", "value": null, "options": null, "min": null, "path": null})",
       R"({"level":"invariant","rule":"x"})"},
      {R"({"rule": "no-such-kind", "extra": {"a": 1}})", R"({"level":"invariant","rule":"no-such-kind"})"},
      {R"({"rule": "length", "level": "workflow-guard", "min": -9223372036854775808, "max": 9223372036854775807,
           "pattern": "^a", "options": [1, "a", null, 2.5], "definition": "@a/b@1", "field": "f"})",
       R"({"definition":"@a/b@1","field":"f","level":"workflow-guard","max":9223372036854775807,)"
       R"("min":-9223372036854775808,"options":[1,"a",null,2.5],"pattern":"^a","rule":"length"})"},
      {R"(["required"])", R"({"level":"invariant","rule":"required"})"},
      {R"(["required", "warning", "a.b"])", R"({"level":"warning","path":"a.b","rule":"required"})"},
      {R"(["one-of", "shape", null, {"v": 1}, false, 1, 2, "p", [3], "@a/b@1", "f"])",
       R"({"definition":"@a/b@1","exclusive":false,"field":"f","level":"shape","max":2,"min":1,)"
       R"("options":[3],"pattern":"p","rule":"one-of","value":{"v":1}})"},
  };
  for (const auto& c : cases) {
    auto rule = read_rule(parse(c.input));
    ASSERT_TRUE(rule) << c.input << ": " << rule.error();
    EXPECT_EQ(platform::json_text::write_compact(write_rule(*rule)), c.written) << c.input;
    // What was written must read back as an equal rule, so nothing that the rule holds is lost on
    // the way.
    EXPECT_EQ(read_rule(write_rule(*rule)), *rule) << c.input;
  }
}

TEST(Rule, ReadErrors) {
  // min and max take integers only, so 1e3 is refused although its value is whole, and
  // 9223372036854775808 is one above the largest signed 64-bit value. An explicit null level is an
  // error, whereas leaving the key out gives the default. In array form the rule itself is
  // mandatory, and a twelfth element is too many.
  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {R"({"rule": "length", "min": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"rule": "length", "max": 1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"rule": "length", "max": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"rule": "length", "min": "1"})", "invalid type: string \"1\", expected i64"},
      {R"({"rule": "x", "level": "Warning"})",
       "unknown variant `Warning`, expected one of `shape`, `invariant`, `warning`, `recommendation`, "
       "`workflow-guard`"},
      {R"({"rule": "x", "level": null})", "invalid type: null, expected string or map"},
      {R"({"rule": "x", "level": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"rule": "x", "level": {}})", "invalid value: map, expected map with a single key"},
      {R"({"rule": "x", "level": {"warning": null, "shape": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"rule": "x", "level": {"warning": {}}})", "invalid type: map, expected unit"},
      {R"({"level": "warning"})", "missing field `rule`"},
      {R"({"rule": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"rule": "x", "path": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"rule": "x", "exclusive": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"rule": "x", "options": {}})", "invalid type: map, expected a sequence"},
      // Keys are visited in byte order and required keys are checked last.
      {R"({"rule": 5, "level": "bad"})",
       "unknown variant `bad`, expected one of `shape`, `invariant`, `warning`, `recommendation`, "
       "`workflow-guard`"},
      {R"({"path": 1})", "invalid type: integer `1`, expected a string"},
      {R"([])", "invalid length 0, expected struct Rule with 11 elements"},
      {R"(["x", null])", "invalid type: null, expected string or map"},
      {R"(["x", "shape", null, null, null, null, null, null, null, null, null, null])",
       "invalid length 12, expected fewer elements in array"},
      {R"("required")", "invalid type: string \"required\", expected struct Rule"},
      {R"(null)", "invalid type: null, expected struct Rule"},
  };
  for (const auto& c : cases) {
    auto rule = read_rule(parse(c.input));
    ASSERT_FALSE(rule) << c.input;
    EXPECT_EQ(rule.error(), c.error) << c.input;
  }
}

// The loop variable's name is the display form, such as WorkflowGuard, which differs from the JSON
// text workflow-guard. Both have to be kept in step with the enum.
TEST(Rule, LevelsBlockOnlyShapeAndInvariant) {
  const struct {
    EnforcementLevel level;
    const char* name;
    bool blocks;
  } cases[] = {
      {EnforcementLevel::Shape, "Shape", true},
      {EnforcementLevel::Invariant, "Invariant", true},
      {EnforcementLevel::Warning, "Warning", false},
      {EnforcementLevel::Recommendation, "Recommendation", false},
      {EnforcementLevel::WorkflowGuard, "WorkflowGuard", false},
  };
  for (const auto& c : cases) {
    // Goes through the JSON text and back, so a level whose text read_level does not know would
    // fail here.
    EXPECT_EQ(read_level(json(level_json_text(c.level))), c.level) << c.name;
    EXPECT_EQ(level_name(c.level), c.name);
    EXPECT_EQ(level_blocks(c.level), c.blocks) << c.name;
  }
}

}  // namespace
}  // namespace definition_kernel
