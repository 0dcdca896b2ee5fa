/*
 * Reads JSON text with read_flow_guide, writes it back with write_flow_guide and compares the
 * outcome as one string: the written JSON, or the error message if reading failed. Written keys
 * are sorted, and unset or empty lists are left out except `steps`. Edge and layout rows hold just
 * the nested value; their loops wrap it in a guide before reading and wrap the expected JSON the
 * same way.
 */
#include "definition_kernel/model/flow_guide.hpp"

#include <gtest/gtest.h>

#include "read_cases.hpp"

namespace definition_kernel {
namespace {

using testing::ReadCase;

void expect_guides(std::span<const ReadCase> cases) {
  testing::expect_cases(cases, read_flow_guide, write_flow_guide);
}

// A guide with the id "g" and `members`.
std::string guide_with(std::string_view members) {
  // `members` must hold at least one member, because the comma before it is fixed and a trailing
  // comma is not valid JSON.
  return R"({"id": "g", )" + std::string(members) + "}";
}

// Only `id` is required. null counts as unset for `label` and `layout` but is an error for the
// lists `roles` and `steps`. A guide may also be an array read by position, in the order id,
// label, roles, incompatibleRoles, steps, edges, layout; trailing elements may be missing, so
// ["g"] is a whole guide while an eighth element fails.
TEST(FlowGuide, Members) {
  const ReadCase cases[] = {
      {R"({"id": "g"})", R"({"id":"g","steps":[]})"},
      {R"({"label": "x"})", "missing field `id`"},
      {R"({"id": 7})", "invalid type: integer `7`, expected a string"},
      {R"({"id": null})", "invalid type: null, expected a string"},
      {R"({"id": "g", "label": null, "roles": [], "incompatibleRoles": [], "edges": [], "layout": null, "notes": 1})",
       R"({"id":"g","steps":[]})"},
      {R"({"id": "g", "label": "Publish", "roles": ["Starter", "System"], "steps": [{"op": "collect-fields"}]})",
       R"({"id":"g","label":"Publish","roles":["Starter","System"],"steps":[{"fields":[],"op":"collect-fields"}]})"},
      {R"({"id": "g", "roles": null})", "invalid type: null, expected a sequence"},
      {R"({"id": "g", "roles": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"id": "g", "steps": null})", "invalid type: null, expected a sequence"},
      {R"({"id": "g", "steps": [{"op": "collect-fields", "chooseMin": -1}]})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id": "g", "incompatibleRoles": [{"a": "x", "b": "x", "c": 1}, ["y", "z"]]})",
       R"({"id":"g","incompatibleRoles":[{"a":"x","b":"x"},{"a":"y","b":"z"}],"steps":[]})"},
      {R"({"id": "g", "incompatibleRoles": [{"a": "x"}]})", "missing field `b`"},
      {R"({"id": "g", "incompatibleRoles": [["x"]]})",
       "invalid length 1, expected struct RoleIncompatibility with 2 elements"},
      {R"({"id": "g", "incompatibleRoles": [["x", "y", "z"]]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"id": "g", "incompatibleRoles": ["x"]})",
       "invalid type: string \"x\", expected struct RoleIncompatibility"},
      {R"(["g"])", R"({"id":"g","steps":[]})"},
      {R"(["g", "L", ["r"], [], [["collect-fields", "a"]], [["a", "a", "choice"]], {}])",
       R"({"edges":[{"from":"a","kind":"choice","to":"a"}],"id":"g","label":"L","layout":{},"roles":["r"],"steps":[{"fields":[],"id":"a","op":"collect-fields"}]})"},
      {R"([])", "invalid length 0, expected struct FlowGuide with 7 elements"},
      {R"(["g", null, [], [], [], [], null, 1])", "invalid length 8, expected fewer elements in array"},
      {R"(true)", "invalid type: boolean `true`, expected struct FlowGuide"},
  };
  expect_guides(cases);
}

// The guide around these edges has no steps, so the accepted rows also show that reading does not
// look up `from` and `to`. `kind` is case-sensitive and may be a one-key map: {"choice": null}
// reads as choice, while two keys fail. In the array form the label may be missing but the kind
// may not.
TEST(FlowGuide, Edges) {
  const struct {
    std::string_view edge;
    std::string result;
  } cases[] = {
      {R"({"from": "basics", "to": "public-listing", "kind": "always"})",
       R"({"from":"basics","kind":"always","to":"public-listing"})"},
      {R"({"from": "a", "to": "b", "kind": "choice", "label": "Unpublish", "notes": 1})",
       R"({"from":"a","kind":"choice","label":"Unpublish","to":"b"})"},
      {R"({"from": "a", "to": "a", "kind": "choice", "label": null})",
       R"({"from":"a","kind":"choice","to":"a"})"},
      {R"({"from": "a", "to": "b"})", "missing field `kind`"},
      {R"({"to": "b"})", "missing field `from`"},
      {R"({"from": "a", "to": "b", "kind": "Always"})",
       "unknown variant `Always`, expected `always` or `choice`"},
      {R"({"from": "a", "to": "b", "kind": null})", "invalid type: null, expected string or map"},
      {R"({"from": "a", "to": "b", "kind": {"choice": null}})", R"({"from":"a","kind":"choice","to":"b"})"},
      // Read straight from the document, a one-key kind must hold null.
      {R"({"from": "a", "to": "b", "kind": {"choice": {}}})", "invalid type: map, expected unit"},
      {R"({"from": "a", "to": "b", "kind": {"never": null}})",
       "unknown variant `never`, expected `always` or `choice`"},
      {R"({"from": "a", "to": "b", "kind": {"always": null, "choice": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"from": "a", "to": "b", "kind": 0})", "invalid type: integer `0`, expected string or map"},
      {R"(["a", "b", "choice"])", R"({"from":"a","kind":"choice","to":"b"})"},
      {R"(["a", "b"])", "invalid length 2, expected struct FlowEdge with 4 elements"},
      {R"(["a", "b", "always", "L", 1])", "invalid length 5, expected fewer elements in array"},
      {R"("a")", "invalid type: string \"a\", expected struct FlowEdge"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, since the whole table shares one assertion.
    SCOPED_TRACE(c.edge);
    const auto input = guide_with(R"("edges": [)" + std::string(c.edge) + "]");
    // A result that starts with a brace is the JSON of the edge alone and is placed in the guide's
    // `edges`; other results are error messages and are compared unchanged. An expected error must
    // therefore not start with a brace.
    const auto expected =
        c.result.starts_with("{") ? R"({"edges":[)" + c.result + R"(],"id":"g","steps":[]})" : c.result;
    EXPECT_EQ(testing::read_then_write(input, read_flow_guide, write_flow_guide), expected);
  }
}

// Coordinates are doubles, so 120 comes back as 120.0 and 18446744073709551615 as
// 1.8446744073709552e19. `order` is a u32: 4294967295 passes, while 4294967296, -1 and 1.5 fail.
// `steps` and `fields` are maps written in key order, and neither [] nor null may replace them.
// Step ids are not checked against the guide, which has none here.
TEST(FlowGuide, Layout) {
  const struct {
    std::string_view layout;
    std::string result;
  } cases[] = {
      {"{}", "{}"},
      {R"({"steps": {}, "fields": {}, "zoom": 2})", "{}"},
      {R"({"steps": {"basics": {"x": 120, "y": 40.5}}, "fields": {"title": {"stepId": "basics", "order": 0}}})",
       R"({"fields":{"title":{"order":0,"stepId":"basics"}},"steps":{"basics":{"x":120.0,"y":40.5}}})"},
      {R"({"steps": {"b": {"x": 3, "y": -2.5}, "a": {"x": -7, "y": 1e300}}})",
       R"({"steps":{"a":{"x":-7.0,"y":1e300},"b":{"x":3.0,"y":-2.5}}})"},
      {R"({"steps": {"a": {"x": 18446744073709551615, "y": 0}}})",
       R"({"steps":{"a":{"x":1.8446744073709552e19,"y":0.0}}})"},
      {R"({"steps": {"a": [1, 2]}, "fields": {"f": ["a", 4294967295]}})",
       R"({"fields":{"f":{"order":4294967295,"stepId":"a"}},"steps":{"a":{"x":1.0,"y":2.0}}})"},
      {R"([{"a": [1, 2]}])", R"({"steps":{"a":{"x":1.0,"y":2.0}}})"},
      {R"([])", "{}"},
      {R"([{}, {}, {}])", "invalid length 3, expected fewer elements in array"},
      {R"({"steps": {"a": {"x": 1}}})", "missing field `y`"},
      {R"({"steps": {"a": {"x": true, "y": 2}}})", "invalid type: boolean `true`, expected f64"},
      {R"({"steps": {"a": {"x": "1", "y": 2}}})", "invalid type: string \"1\", expected f64"},
      {R"({"steps": {"a": [1]}})", "invalid length 1, expected struct LayoutPoint with 2 elements"},
      {R"({"steps": {"a": [1, 2, 3]}})", "invalid length 3, expected fewer elements in array"},
      {R"({"steps": {"a": 1}})", "invalid type: integer `1`, expected struct LayoutPoint"},
      {R"({"steps": []})", "invalid type: sequence, expected a map"},
      {R"({"steps": null})", "invalid type: null, expected a map"},
      {R"({"fields": {"f": {"stepId": "a", "order": 4294967296}}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"fields": {"f": {"stepId": "a", "order": -1}}})", "invalid value: integer `-1`, expected u32"},
      {R"({"fields": {"f": {"stepId": "a", "order": 1.5}}})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"fields": {"f": {"order": 1}}})", "missing field `stepId`"},
      {R"({"fields": {"f": ["a"]}})", "invalid length 1, expected struct FieldLayout with 2 elements"},
      {R"({"fields": {"f": null}})", "invalid type: null, expected struct FieldLayout"},
      {R"("layout")", "invalid type: string \"layout\", expected struct FlowGuideLayout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto input = guide_with(R"("layout": )" + std::string(c.layout));
    // `layout` sorts between `id` and `steps`, which fixes its place in the expected text. An
    // empty layout is still written as {}, unlike a null one, which disappears.
    const auto expected =
        c.result.starts_with("{") ? R"({"id":"g","layout":)" + c.result + R"(,"steps":[]})" : c.result;
    EXPECT_EQ(testing::read_then_write(input, read_flow_guide, write_flow_guide), expected);
  }
}

}  // namespace
}  // namespace definition_kernel
