/*
 * Checks how JSON is read into a Document and how a thing type is written back. Most tests are
 * tables that pair an input with one text, which is either the JSON written after reading or the
 * error message. Small helpers join reader and writer, and wrap a lone field or capability into a
 * complete thing type. Field profiles are compared as records because they cannot be written. A
 * large example at the end goes through older key names and array forms, then reads its own output
 * again to show that the result is stable.
 */
#include "definition_kernel/model/document.hpp"

#include <gtest/gtest.h>

#include "read_cases.hpp"

namespace definition_kernel {
namespace {

using testing::ReadCase;

// Thing types are written back; a field profile (which has no writer) shows as its id.
Result<Document> read_document(const json& v) {
  return Document::from_json(v);
}
// The accessor gives null when the document is not a thing type, and that picks the second return.
// The profile text becomes a JSON string, so expected results for profiles include its quotes.
json write_document(const Document& document) {
  if (const auto* thing = document.thing_type()) return write_thing_type(*thing);
  return "field profile " + document.id();
}

// Fixes the reader and the writer for a table, so a case needs only its input and the expected
// text. Written JSON is compact with its keys in byte order, whatever order the input had.
void expect_documents(std::span<const ReadCase> cases) {
  testing::expect_cases(cases, read_document, write_document);
}

// A thing type "@varirev/unit@1.0.0" holding `members` besides its id.
std::string thing_with(std::string_view members) {
  // The id is supplied here, so a failing case is about `members` and not about a missing id.
  return R"({"id": "@varirev/unit@1.0.0", )" + std::string(members) + "}";
}
// What such a thing type is written back as, `members` standing before "flowGuides".
std::string written_thing_with(std::string_view members) {
  // The fixed order holds only for members whose keys sort before "flowGuides", such as
  // "capabilities" and "fields"; "label" would sort after "id" and not fit. "flowGuides" appears
  // as an empty list even though the input has none.
  return R"({)" + std::string(members) + R"(,"flowGuides":[],"id":"@varirev/unit@1.0.0"})";
}

// The choice rests on which key is present, not on its value: "fields" set to 5 or null still
// selects the thing type reader, whose message then names the bad value. The match is
// case-sensitive, so "Fields" selects neither kind.
TEST(Document, Dispatch) {
  // The prefix of a message tells which reader ran. An empty id is accepted, while a missing one
  // is an error. With {"fields": 5} the bad value is reported and not the missing id, since
  // absence is only noticed after the keys have been read.
  const ReadCase cases[] = {
      {"[]", "document must be a JSON object"},
      {R"("x")", "document must be a JSON object"},
      {"null", "document must be a JSON object"},
      {"1.5", "document must be a JSON object"},
      {"{}", "document is neither a Thing type (has `fields`) nor a field profile (has `shape`)"},
      {R"({"id": "@varirev/unit@1.0.0", "Fields": []})",
       "document is neither a Thing type (has `fields`) nor a field profile (has `shape`)"},
      {R"({"fields": [], "id": "@varirev/unit@1.0.0"})",
       R"({"fields":[],"flowGuides":[],"id":"@varirev/unit@1.0.0"})"},
      {R"({"fields": [], "id": ""})", R"({"fields":[],"flowGuides":[],"id":""})"},
      {R"({"fields": []})", "invalid Thing type version: missing field `id`"},
      {R"({"fields": 5})", "invalid Thing type version: invalid type: integer `5`, expected a sequence"},
      {R"({"fields": null, "id": "@varirev/unit@1.0.0"})",
       "invalid Thing type version: invalid type: null, expected a sequence"},
      {R"({"fields": [{"label": "Name"}], "id": "@varirev/unit@1.0.0"})",
       "invalid Thing type version: missing field `fieldId`"},
      // Both keys: a thing type, whose "shape" is one more unknown key; a failure is not retried.
      {R"({"fields": [], "id": "t", "shape": 5})", R"({"fields":[],"flowGuides":[],"id":"t"})"},
      {R"({"fields": 5, "id": "t", "shape": {"kind": "string"}})",
       "invalid Thing type version: invalid type: integer `5`, expected a sequence"},
      {R"({"id": "@varirev/timestamp@1.0.0", "shape": {"kind": "timestamp"}})",
       R"("field profile @varirev/timestamp@1.0.0")"},
      {R"({"id": "@varirev/timestamp@1.0.0", "shape": null})",
       "invalid field profile: invalid type: null, expected internally tagged enum Shape"},
      {R"({"id": 7, "shape": {"kind": "string"}})",
       "invalid field profile: invalid type: integer `7`, expected a string"},
      {R"({"shape": {"kind": "string"}})", "invalid field profile: missing field `id`"},
      {R"({"id": "p", "shape": {"kind": "string"}, "rules": null})",
       "invalid field profile: invalid type: null, expected a sequence"},
      {R"({"id": "p", "shape": {"kind": "string"}, "capabilities": [["exact"]]})",
       "invalid field profile: invalid type: sequence, expected struct Capability"},
  };
  expect_documents(cases);
}

// A null "label" or "appearance" counts as absent, but a null "flowGuides" is an error, because a
// list may be left out and not be null. Unknown keys such as "description" are dropped. Empty
// "capabilities" and "create_affordances" disappear on writing, while an empty "appearance" stays
// as {}, so present and absent remain distinct.
TEST(Document, ThingTypeMembers) {
  // Records may also be arrays with values by position. An appearance is [title, subtitle]: [[],
  // ["s"]] leaves the title empty and writes the subtitle alone, [] gives {}, and a third element
  // is refused. An affordance is [id, label]: ["b", "B"] works, but [] fails at length 0 because
  // the id has no default.
  const ReadCase cases[] = {
      {R"({"fields": [], "id": "t", "label": null, "appearance": null, "description": "x"})",
       R"({"fields":[],"flowGuides":[],"id":"t"})"},
      {R"({"fields": [], "id": "t", "label": "Unit", "capabilities": [], "create_affordances": []})",
       R"({"fields":[],"flowGuides":[],"id":"t","label":"Unit"})"},
      {R"({"fields": [], "id": "t", "appearance": {}})",
       R"({"appearance":{},"fields":[],"flowGuides":[],"id":"t"})"},
      {R"({"fields": [], "id": "t", "appearance": {"title": ["make", "model"], "subtitle": ["serial"]}})",
       R"({"appearance":{"subtitle":["serial"],"title":["make","model"]},"fields":[],"flowGuides":[],"id":"t"})"},
      {R"({"fields": [], "id": "t", "appearance": [[], ["s"]]})",
       R"({"appearance":{"subtitle":["s"]},"fields":[],"flowGuides":[],"id":"t"})"},
      {R"({"fields": [], "id": "t", "appearance": []})",
       R"({"appearance":{},"fields":[],"flowGuides":[],"id":"t"})"},
      {R"({"fields": [], "id": "t", "appearance": [[], [], []]})",
       "invalid Thing type version: invalid length 3, expected fewer elements in array"},
      {R"({"fields": [], "id": "t", "appearance": "make"})",
       "invalid Thing type version: invalid type: string \"make\", expected struct ThingAppearance"},
      {R"({"fields": [], "id": "t", "appearance": {"title": [1]}})",
       "invalid Thing type version: invalid type: integer `1`, expected a string"},
      {R"({"fields": [], "id": "t", "create_affordances": [{"id": "new", "label": null}, ["b", "B"]]})",
       R"({"create_affordances":[{"id":"new"},{"id":"b","label":"B"}],"fields":[],"flowGuides":[],"id":"t"})"},
      {R"({"fields": [], "id": "t", "create_affordances": [{"label": "x"}]})",
       "invalid Thing type version: missing field `id`"},
      {R"({"fields": [], "id": "t", "create_affordances": [[]]})",
       "invalid Thing type version: invalid length 0, expected struct CreateAffordance with 2 elements"},
      {R"({"fields": [], "id": "t", "create_affordances": [["a", "A", "x"]]})",
       "invalid Thing type version: invalid length 3, expected fewer elements in array"},
      {R"({"fields": [], "id": "t", "create_affordances": [5]})",
       "invalid Thing type version: invalid type: integer `5`, expected struct CreateAffordance"},
      {R"({"fields": [], "id": "t", "flowGuides": [{"id": "g", "edges": [{"from": "a", "to": "b"}]}]})",
       "invalid Thing type version: missing field `kind`"},
      {R"({"fields": [], "id": "t", "flowGuides": null})",
       "invalid Thing type version: invalid type: null, expected a sequence"},
      // The first bad value in byte order is reported, and the missing id only after all keys.
      {R"({"capabilities": 1, "fields": 2})",
       "invalid Thing type version: invalid type: integer `1`, expected a sequence"},
  };
  expect_documents(cases);
}

// Here "capabilities" and "rules" are written even when empty, unlike the capabilities of the
// thing type itself. A "required" of false is kept and written, so it differs from an absent one.
// Options are arbitrary JSON and pass through unchanged: 1.0 stays a float and null stays in the
// list.
TEST(Document, Fields) {
  // The array form has nine positions: fieldId, uses, shape, rules, capabilities, options,
  // required, label, help. Values may be missing at the end, so ["name"] is enough, and null skips
  // an optional one. The two lists in the middle do not take null: ["n", null, null, null] fails
  // at rules. Reading also normalises: shape kind "text" becomes "string", and a rule without a
  // level gets "invariant".
  const ReadCase cases[] = {
      {R"({"fieldId": "name", "label": null, "uses": null, "shape": null, "options": null, "required": null,
           "help": null, "description": "x"})",
       R"({"capabilities":[],"fieldId":"name","rules":[]})"},
      {R"(["name"])", R"({"capabilities":[],"fieldId":"name","rules":[]})"},
      {R"(["name", null, null, [], [], null, true])",
       R"({"capabilities":[],"fieldId":"name","required":true,"rules":[]})"},
      {R"(["name", "@varirev/text@1.0.0", {"kind": "text"}, [{"rule": "required"}], [{"capability": "exact"}],
           [5, "x", null], false, "Name", "Help"])",
       R"({"capabilities":[{"capability":"exact"}],"fieldId":"name","help":"Help","label":"Name","options":[5,"x",null],"required":false,"rules":[{"level":"invariant","rule":"required"}],"shape":{"kind":"string"},"uses":"@varirev/text@1.0.0"})"},
      {R"([])", "invalid length 0, expected struct FieldDef with 9 elements"},
      {R"(["n", null, null, [], [], null, null, null, null, null])",
       "invalid length 10, expected fewer elements in array"},
      {R"(["n", null, null, null])", "invalid type: null, expected a sequence"},
      {R"("name")", "invalid type: string \"name\", expected struct FieldDef"},
      // "required" is an optional member: null is absent, not an error.
      {R"({"fieldId": "n", "required": null})", R"({"capabilities":[],"fieldId":"n","rules":[]})"},
      {R"({"fieldId": "n", "required": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"fieldId": "n", "options": "offer"})", "invalid type: string \"offer\", expected a sequence"},
      {R"({"fieldId": "n", "options": [1.0, -2, {"a": []}]})",
       R"({"capabilities":[],"fieldId":"n","options":[1.0,-2,{"a":[]}],"rules":[]})"},
      {R"({"fieldId": null})", "invalid type: null, expected a string"},
      {R"({"fieldId": "n", "shape": "string"})",
       "invalid type: string \"string\", expected internally tagged enum Shape"},
      {R"({"fieldId": "n", "rules": [{}]})", "missing field `rule`"},
      {R"({"fieldId": "n", "capabilities": ["exact"]})",
       "invalid type: string \"exact\", expected struct Capability"},
  };
  // Not passed to expect_documents, because these cases hold just the field; both the input and
  // the expected text have to be wrapped first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto input = thing_with(R"("fields": [)" + std::string(c.input) + "]");
    const std::string result(c.result);
    // A result starting with "{" is a written field, anything else is an error text. For example,
    // "missing field `rule`" is expected as "invalid Thing type version: missing field `rule`". A
    // new case whose message began with a brace would be taken for JSON.
    const auto expected = result.starts_with("{") ? written_thing_with(R"("fields":[)" + result + "]")
                                                  : "invalid Thing type version: " + result;
    EXPECT_EQ(testing::read_then_write(input, read_document, write_document), expected);
  }
}

// A capability is one named key plus any others, which are kept as parameters. With no fixed set
// of members there are no positions to map, and the array form that fields accept is refused here,
// even when it is empty.
TEST(Document, Capabilities) {
  // Parameters keep their JSON type and value: a null is written back as null and 2.0 does not
  // turn into 2. This differs from the optional members of a field, where null means absent. On
  // writing, "capability" takes its sorted place among the parameters, so "amountPath" comes
  // before it.
  const ReadCase cases[] = {
      {R"({"capability": "exact", "valuePath": "$"})", R"({"capability":"exact","valuePath":"$"})"},
      {R"({"capability": "measured-value", "amountPath": "amount", "n": null, "f": 2.0, "i": -3,
           "operations": ["at-least", {"x": [null]}]})",
       R"({"amountPath":"amount","capability":"measured-value","f":2.0,"i":-3,"n":null,"operations":["at-least",{"x":[null]}]})"},
      {R"(["exact"])", "invalid type: sequence, expected struct Capability"},
      {R"([])", "invalid type: sequence, expected struct Capability"},
      {R"(null)", "invalid type: null, expected struct Capability"},
      {R"({"valuePath": "$"})", "missing field `capability`"},
      {R"({"capability": null})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The empty "fields" is needed, since without that key the document would not be read as a
    // thing type at all.
    const auto input = thing_with(R"("fields": [], "capabilities": [)" + std::string(c.input) + "]");
    const std::string result(c.result);
    // The same brace test as for fields. The input lists "fields" first, but the expected text
    // puts "capabilities" ahead of it because the writer sorts keys.
    const auto expected = result.starts_with("{")
                              ? written_thing_with(R"("capabilities":[)" + result + R"(],"fields":[])")
                              : "invalid Thing type version: " + result;
    EXPECT_EQ(testing::read_then_write(input, read_document, write_document), expected);
  }
}

TEST(Document, FieldProfile) {
  // Mixes values that must survive with ones that must not: the null parameter "p" is kept, the
  // null "help" counts as absent, and the unknown "notes" is ignored.
  const auto value = nlohmann::json::parse(R"({"id": "@varirev/text@1.0.0", "shape": {"kind": "text"},
      "rules": [{"rule": "required", "level": "warning"}], "capabilities": [{"capability": "exact", "p": null}],
      "label": "Text", "help": null, "notes": 1})");
  auto document = Document::from_json(value);
  ASSERT_TRUE(document.has_value()) << document.error();
  // Built member by member because a profile has no written form to compare. Members not set here
  // keep their defaults, so the comparison also shows that nothing else was filled in from the
  // input.
  FieldProfileVersion expected;
  expected.id = "@varirev/text@1.0.0";
  // The input says "text", which is read as the string kind.
  expected.shape = Shape(Shape::Kind::String);
  Rule required;
  required.rule = "required";
  // Set explicitly, since a rule without a level would be read as an invariant.
  required.level = EnforcementLevel::Warning;
  expected.rules = {required};
  expected.capabilities = {Capability{.capability = "exact", .params = {{"p", nullptr}}}};
  expected.label = "Text";
  // Stops before the next line would dereference a null pointer.
  ASSERT_NE(document->field_profile(), nullptr);
  EXPECT_EQ(*document->field_profile(), expected);
  EXPECT_EQ(document->thing_type(), nullptr);
  EXPECT_EQ(document->id(), "@varirev/text@1.0.0");
}

// Every older key name, the array forms and nulls, and what the writer makes of them.
constexpr std::string_view golden_input = R"({
  "id": "@varirev/listing@1.0.0",
  "label": "Listing",
  "description": "dropped",
  "capabilities": [{"capability": "collection-stock", "unit": null, "factor": 2.0}],
  "create_affordances": [["new-listing", null]],
  "appearance": [["title"]],
  "fields": [
    {"fieldId": "title", "shape": {"kind": "text"}, "required": true, "label": null},
    ["direction", "@varirev/direction@1.0.0", null, [{"rule": "one-of", "options": null}], [], ["offer", "request"]]
  ],
  "flowGuides": [
    {
      "id": "publish",
      "label": null,
      "roles": ["Starter", "System"],
      "incompatibleRoles": [["Starter", "System"]],
      "steps": [
        {"op": "collect-fields", "id": "basics", "fields": ["title"], "assignment-strategy": "direct",
         "choose-min": 1, "choose-max": 2, "continue-amount": 1, "cancel-amount": 0,
         "show": [["self", "*", "title", null]],
         "prefill": [["title", {"process": "self", "flow": "*", "field": "title", "freshness": {"live": {}}}]],
         "publish": false, "triggers": [{"definitionId": "@varirev/economic-intent@1.0.0", "mode": "fireAndForget"}]},
        {"op": "collect-fields", "id": "review", "unlockNumber": 1, "maxNumber": 1, "enableNumber": 2,
         "cancelNumber": 1, "role": "Starter", "transitionTo": "ignored"},
        {"op": "collect-fields", "id": "public-listing", "label": "Publish", "unlock-number": 0, "max-number": 3,
         "enable-number": 1, "cancel-number": 2, "publish": true,
         "triggers": [["@varirev/settle@1.0.0", {"wait": null}, null]]},
        ["collect-fields", "unpublish", [], [], [], ["a"], "Unpublish", "System", false, true],
        {"op": "decide-next-step", "id": "pick", "options": [["o1", null, "basics"], {"id": "o2", "transition-to": "x"}]},
        {"op": "apply-subject-change", "id": "done", "transition-to": "closed"}
      ],
      "edges": [
        ["basics", "review", "always"],
        {"from": "review", "to": "public-listing", "kind": {"choice": null}, "label": null},
        ["public-listing", "unpublish", "choice", "Unpublish"]
      ],
      "layout": [{"basics": [120, 40.5]}, {"title": ["basics", 0]}]
    },
    ["draft", null, [], [], [], [], null],
    {"id": "empty", "layout": {"steps": {}}}
  ]
})";

// Older step names come out under one spelling. In "review", unlockNumber 1, maxNumber 1,
// enableNumber 2 and cancelNumber 1 become chooseMin, chooseMax, continueAmount and cancelAmount;
// "public-listing" does the same from hyphenated names. Mode "fireAndForget" becomes "oneWay", and
// a one-key object such as {"wait": null} becomes its key. Defaults are written out: a null
// freshness as "copied", a missing onlyIfEmpty as true. The coordinate 120 turns into 120.0, while
// the order 0 stays an integer.
constexpr std::string_view golden_written = R"({
  "appearance": {
    "title": [
      "title"
    ]
  },
  "capabilities": [
    {
      "capability": "collection-stock",
      "factor": 2.0,
      "unit": null
    }
  ],
  "create_affordances": [
    {
      "id": "new-listing"
    }
  ],
  "fields": [
    {
      "capabilities": [],
      "fieldId": "title",
      "required": true,
      "rules": [],
      "shape": {
        "kind": "string"
      }
    },
    {
      "capabilities": [],
      "fieldId": "direction",
      "options": [
        "offer",
        "request"
      ],
      "rules": [
        {
          "level": "invariant",
          "rule": "one-of"
        }
      ],
      "uses": "@varirev/direction@1.0.0"
    }
  ],
  "flowGuides": [
    {
      "edges": [
        {
          "from": "basics",
          "kind": "always",
          "to": "review"
        },
        {
          "from": "review",
          "kind": "choice",
          "to": "public-listing"
        },
        {
          "from": "public-listing",
          "kind": "choice",
          "label": "Unpublish",
          "to": "unpublish"
        }
      ],
      "id": "publish",
      "incompatibleRoles": [
        {
          "a": "Starter",
          "b": "System"
        }
      ],
      "layout": {
        "fields": {
          "title": {
            "order": 0,
            "stepId": "basics"
          }
        },
        "steps": {
          "basics": {
            "x": 120.0,
            "y": 40.5
          }
        }
      },
      "roles": [
        "Starter",
        "System"
      ],
      "steps": [
        {
          "assignmentStrategy": "direct",
          "cancelAmount": 0,
          "chooseMax": 2,
          "chooseMin": 1,
          "continueAmount": 1,
          "fields": [
            "title"
          ],
          "id": "basics",
          "op": "collect-fields",
          "prefill": [
            {
              "from": {
                "field": "title",
                "flow": "*",
                "freshness": "live",
                "process": "self"
              },
              "onlyIfEmpty": true,
              "target": "title"
            }
          ],
          "show": [
            {
              "field": "title",
              "flow": "*",
              "freshness": "copied",
              "process": "self"
            }
          ],
          "triggers": [
            {
              "definitionId": "@varirev/economic-intent@1.0.0",
              "mode": "oneWay"
            }
          ]
        },
        {
          "cancelAmount": 1,
          "chooseMax": 1,
          "chooseMin": 1,
          "continueAmount": 2,
          "fields": [],
          "id": "review",
          "op": "collect-fields",
          "role": "Starter"
        },
        {
          "cancelAmount": 2,
          "chooseMax": 3,
          "chooseMin": 0,
          "continueAmount": 1,
          "fields": [],
          "id": "public-listing",
          "label": "Publish",
          "op": "collect-fields",
          "publish": true,
          "triggers": [
            {
              "definitionId": "@varirev/settle@1.0.0",
              "mode": "wait"
            }
          ]
        },
        {
          "fields": [],
          "id": "unpublish",
          "label": "Unpublish",
          "layoutOrder": [
            "a"
          ],
          "op": "collect-fields",
          "role": "System",
          "unpublish": true
        },
        {
          "id": "pick",
          "op": "decide-next-step",
          "options": [
            {
              "id": "o1",
              "transitionTo": "basics"
            },
            {
              "id": "o2"
            }
          ]
        },
        {
          "id": "done",
          "op": "apply-subject-change",
          "transitionTo": "closed"
        }
      ]
    },
    {
      "id": "draft",
      "steps": []
    },
    {
      "id": "empty",
      "layout": {},
      "steps": []
    }
  ],
  "id": "@varirev/listing@1.0.0",
  "label": "Listing"
})";

// The example also fixes what gets lost or left out. A "transitionTo" on a collect-fields step is
// dropped, and so is "transition-to" on a choice option, although the apply-subject-change step
// does read that spelling. "publish": false is not written. A guide always shows its "steps", even
// when empty, but omits empty roles and edges, and a layout holding only an empty "steps" is kept
// as {}.
TEST(Document, GoldenThingType) {
  const auto value = nlohmann::json::parse(golden_input);
  // Taken before reading, to show that renaming older keys does not alter the caller's JSON.
  const auto untouched = value;
  auto document = Document::from_json(value);
  ASSERT_TRUE(document.has_value()) << document.error();
  EXPECT_EQ(value, untouched);
  // The pointer is used without a null check because the example has "fields", which makes it a
  // thing type.
  const auto written = write_thing_type(*document->thing_type());
  // Comparing text is stricter than comparing JSON values: it also fixes the key order, the
  // indentation and the difference between 120 and 120.0, which nlohmann's == would ignore.
  EXPECT_EQ(platform::json_text::write_pretty(written), golden_written);

  // Reading the written form gives the same record, and writing it again the same text.
  auto again = Document::from_json(written);
  // The second pass starts from current names with defaults spelled out, so it fails if the writer
  // emits a name or value that the reader does not take back.
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again->thing_type(), *document->thing_type());
  // Equal records could still be written differently, so the text is compared once more: one pass
  // through reader and writer must already give the final form.
  EXPECT_EQ(platform::json_text::write_pretty(write_thing_type(*again->thing_type())), golden_written);
}

}  // namespace
}  // namespace definition_kernel
