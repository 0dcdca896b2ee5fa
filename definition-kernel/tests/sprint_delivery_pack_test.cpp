/*
 * Checks the sprint delivery pack: its ids and counts, its unit seeds and the JSON of its
 * documents. The tests reach the documents in two ways, through the pack object and through
 * pack_owned_documents(), whose result a caller may edit. General rules are checked over the whole
 * owned list, while the work item, the sprint plan and the lineage relationship are compared with
 * full expected texts. A deliberate change to one of those three therefore needs the same change
 * in its text here.
 */
#include "definition_kernel/packs/sprint_delivery_pack.hpp"

#include <gtest/gtest.h>

#include "definition_kernel/model/document.hpp"
#include "pack_test_support.hpp"

namespace {

using namespace definition_kernel;
using namespace pack_test;

// Finds a document by its exact id, version part included, and returns a reference to the pack's
// element rather than a copy. An unknown id throws, which GoogleTest by default reports as a
// failure of the running test, so callers need no check of their own.
const json& stored(std::string_view id) {
  for (const auto& document : sprint_delivery_pack::sprint_delivery_pack().documents)
    if (document.at("id") == id) return document;
  throw std::runtime_error("no document " + std::string(id));
}

TEST(SprintDeliveryPack, CarriedTextAndCounts) {
  const auto& pack = sprint_delivery_pack::sprint_delivery_pack();
  EXPECT_EQ(pack.pack.id, "@varirev/pack-sprint-delivery@0.1.0");
  EXPECT_EQ(pack.pack.label, "Sprint delivery");
  EXPECT_EQ(pack.unitTypeId, "@varirev/unit@1.2.0");
  EXPECT_EQ(pack.labourHourId, "@varirev/labour-hour@1.0.0");
  EXPECT_TRUE(pack.rootProcessThings.empty());
  EXPECT_EQ(pack.extraEnableIds, std::vector<std::string>{"@varirev/add-remove-inventory@0.2.0"});

  const auto documents = sprint_delivery_pack::pack_owned_documents();
  // Stops the test on a wrong count, because front() and back() need a list that is not empty and
  // the loop below pairs this list with memberIds by index.
  ASSERT_EQ(documents.size(), 13u);
  EXPECT_EQ(documents.front().at("id"), "@varirev/communal-goal@0.1.0");
  EXPECT_EQ(documents.back().at("id"), "@varirev/rel-process-preceded-by@0.1.0");
  // The member ids are the documents' ids, then the labour-hour commodity the community pack makes.
  ASSERT_EQ(pack.memberIds.size(), 14u);
  // Pairs indexes 0 to 12 in order, which leaves index 13, the last of the 14 members, for the
  // labour-hour id checked next. Reordering the documents without the member ids fails here.
  for (std::size_t i = 0; i < documents.size(); ++i) EXPECT_EQ(pack.memberIds[i], documents[i].at("id").get<std::string>());
  EXPECT_EQ(pack.memberIds.back(), "@varirev/labour-hour@1.0.0");
}

TEST(SprintDeliveryPack, UnitSeedsFromTheCommunityTable) {
  const auto seeds = sprint_delivery_pack::unit_seeds();
  ASSERT_EQ(seeds.size(), 3u);
  // The factors count hours: 1 for an hour, 24 for a day and 730.5 for a month, which equals
  // 365.25 × 24 / 12. These numbers are exact in binary floating point, so they can be compared
  // without a tolerance.
  EXPECT_EQ(seeds[0], (UnitSeed{"hour", "Hour", "measure", "time", "hour", 1.0, {}}));
  EXPECT_EQ(seeds[1], (UnitSeed{"day", "Day", "measure", "time", "day", 24.0, {}}));
  EXPECT_EQ(seeds[2], (UnitSeed{"month", "Month", "measure", "time", "month", 730.5, {}}));
}

TEST(SprintDeliveryPack, DocumentsAreCopies) {
  auto first = sprint_delivery_pack::pack_owned_documents();
  // The edit must stay in this result: the second call has to give the old label again, or one
  // caller could change what later callers get.
  first[0]["label"] = "changed";
  EXPECT_EQ(sprint_delivery_pack::pack_owned_documents()[0].at("label"), "Communal goal");
}

TEST(SprintDeliveryPack, EveryDocumentIsAThingTypeOfCollectFieldSteps) {
  for (const auto& document : sprint_delivery_pack::pack_owned_documents()) {
    const auto read = Document::from_json(document);
    ASSERT_TRUE(read) << read.error();
    ASSERT_NE(read->thing_type(), nullptr);
    // Walks the raw JSON, not the parsed Document. at() throws on a missing key, so each document
    // needs flowGuides and each guide needs steps, though an empty list of either passes.
    for (const auto& guide : document.at("flowGuides")) {
      EXPECT_FALSE(guide.contains("roles"));
      for (const auto& step : guide.at("steps")) {
        EXPECT_EQ(step.at("op"), "collect-fields");
        // contains() looks at the key alone, so a key that is present with a null value fails as
        // well.
        for (const auto* key : {"role", "publish", "unpublish", "prefill", "triggers"})
          EXPECT_FALSE(step.contains(key));
      }
    }
  }
}

TEST(SprintDeliveryPack, WorkItemAsStored) {
  // The first step collects the three fields; the later ones collect nothing and show copied
  // values, with the description added from planned onwards. The main path is idea, refined,
  // planned, in-progress, done. Work may go back from in-progress to planned, and abandoned can be
  // reached from each step before done. The four steps with outgoing edges ask for exactly one
  // choice; done and abandoned have no edges out and carry no choice bounds.
  const auto expected = parse(R"({
    "id": "@varirev/work-item@0.1.0", "label": "Work item", "capabilities": [{"capability": "process"}],
    "fields": [
      {"fieldId": "summary", "uses": "@varirev/multiline-text@1.0.0", "label": "Summary", "required": true,
       "rules": [{"rule": "required", "level": "invariant"}]},
      {"fieldId": "description", "uses": "@varirev/multiline-text@1.0.0", "label": "Description", "required": false},
      {"fieldId": "workItemType", "uses": "@varirev/single-choice@1.0.0", "label": "Type", "required": true,
       "options": ["Story", "Task", "Bug"], "rules": [{"rule": "required", "level": "invariant"}]}
    ],
    "appearance": {"title": ["summary"], "subtitle": ["workItemType"]},
    "flowGuides": [{"id": "lifecycle", "label": "Work item lifecycle", "steps": [
      {"id": "idea", "label": "Idea", "op": "collect-fields", "fields": ["summary", "description", "workItemType"],
       "chooseMin": 1, "chooseMax": 1},
      {"id": "refined", "label": "Refined", "op": "collect-fields", "fields": [], "chooseMin": 1, "chooseMax": 1,
       "show": [{"process": "self", "flow": "*", "field": "summary", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "workItemType", "freshness": "copied"}]},
      {"id": "planned", "label": "Planned", "op": "collect-fields", "fields": [], "chooseMin": 1, "chooseMax": 1,
       "show": [{"process": "self", "flow": "*", "field": "summary", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "workItemType", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "description", "freshness": "copied"}]},
      {"id": "in-progress", "label": "In Progress", "op": "collect-fields", "fields": [], "chooseMin": 1,
       "chooseMax": 1,
       "show": [{"process": "self", "flow": "*", "field": "summary", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "workItemType", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "description", "freshness": "copied"}]},
      {"id": "done", "label": "Done", "op": "collect-fields", "fields": [],
       "show": [{"process": "self", "flow": "*", "field": "summary", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "workItemType", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "description", "freshness": "copied"}]},
      {"id": "abandoned", "label": "Abandoned", "op": "collect-fields", "fields": [],
       "show": [{"process": "self", "flow": "*", "field": "summary", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "workItemType", "freshness": "copied"},
                {"process": "self", "flow": "*", "field": "description", "freshness": "copied"}]}
    ], "edges": [
      {"from": "idea", "to": "refined", "kind": "choice", "label": "Refine"},
      {"from": "idea", "to": "abandoned", "kind": "choice", "label": "Abandon"},
      {"from": "refined", "to": "planned", "kind": "choice", "label": "Plan"},
      {"from": "refined", "to": "abandoned", "kind": "choice", "label": "Abandon"},
      {"from": "planned", "to": "in-progress", "kind": "choice", "label": "Start work"},
      {"from": "planned", "to": "abandoned", "kind": "choice", "label": "Abandon"},
      {"from": "in-progress", "to": "done", "kind": "choice", "label": "Resolve"},
      {"from": "in-progress", "to": "planned", "kind": "choice", "label": "Back to planned"},
      {"from": "in-progress", "to": "abandoned", "kind": "choice", "label": "Abandon"}
    ]}]
  })");
  EXPECT_TRUE(same_json(stored("@varirev/work-item@0.1.0"), expected));
}

TEST(SprintDeliveryPack, PlanSprintAsStored) {
  // The capacity rule looks at the commodity member and names the same labour-hour id that the
  // pack gives as labourHourId, so a new version of that id has to be changed in both places. This
  // rule carries no level in the stored text, unlike the two on sprint.
  const auto expected = parse(R"({
    "id": "@varirev/plan-sprint@0.1.0", "label": "Plan sprint", "capabilities": [{"capability": "process"}],
    "fields": [
      {"fieldId": "sprint", "uses": "@varirev/thing-reference@1.0.0", "label": "Sprint", "required": true,
       "help": "Sprint this plan seeds capacity for (0..1 thing-reference).",
       "rules": [{"rule": "required", "level": "invariant"},
                 {"rule": "reference-conforms-to", "definition": "@varirev/sprint@0.1.0", "level": "invariant"}],
       "capabilities": [{"capability": "thing-reference", "burgessCategory": "CONTAINS", "domainName": "plans"}]},
      {"fieldId": "notes", "uses": "@varirev/multiline-text@1.0.0", "label": "Notes", "required": false},
      {"fieldId": "capacity", "uses": "@varirev/stock-increase@0.2.0", "label": "Labour-hour capacity",
       "required": false, "help": "Seed labour-hour stock for this sprint (no story points).",
       "rules": [{"rule": "reference-conforms-to", "path": "commodity", "definition": "@varirev/labour-hour@1.0.0"}]}
    ],
    "flowGuides": [{"id": "plan", "label": "Plan sprint", "edges": [],
      "steps": [{"id": "plan-form", "label": "Plan", "op": "collect-fields", "fields": ["sprint", "notes", "capacity"]}]}]
  })");
  EXPECT_TRUE(same_json(stored("@varirev/plan-sprint@0.1.0"), expected));
}

TEST(SprintDeliveryPack, RelationshipsAsStored) {
  // The category LEADS_TO and the name precededBy appear three times, on the relationship itself
  // and on both of its ends, and have to stay the same in each. This is also the document that the
  // first test expects at the end of the owned list.
  const auto lineage = parse(R"({
    "id": "@varirev/rel-process-preceded-by@0.1.0", "label": "Process preceded by",
    "capabilities": [{"capability": "relationship", "burgessCategory": "LEADS_TO", "domainName": "precededBy",
                      "cardinality": "0..1"}],
    "fields": [
      {"fieldId": "successor", "uses": "@varirev/thing-reference@1.0.0", "label": "Successor process",
       "required": true, "help": "The new Process instance that continues the chain.",
       "rules": [{"rule": "required", "level": "invariant"}],
       "capabilities": [{"capability": "thing-reference", "burgessCategory": "LEADS_TO", "domainName": "precededBy"}]},
      {"fieldId": "predecessor", "uses": "@varirev/thing-reference@1.0.0", "label": "Prior execution",
       "required": true, "help": "The completed Process instance this run follows.",
       "rules": [{"rule": "required", "level": "invariant"}],
       "capabilities": [{"capability": "thing-reference", "burgessCategory": "LEADS_TO", "domainName": "precededBy"}]}
    ],
    "flowGuides": [{"id": "create", "label": "Link lineage", "edges": [],
      "steps": [{"id": "link", "label": "Lineage", "op": "collect-fields", "fields": ["successor", "predecessor"]}]}]
  })");
  EXPECT_TRUE(same_json(stored("@varirev/rel-process-preceded-by@0.1.0"), lineage));
  EXPECT_EQ(stored("@varirev/rel-work-item-epic@0.1.0").at("label"), "Work item ↔ Epic");
}

}  // namespace
