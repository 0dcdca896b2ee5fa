/*
 * Checks the library of built-in definitions: the documents carried as JSON, the documents of the
 * packs, and the merge of both into one list where an id occurs once. The carried documents are
 * pinned row by row, then the merged library is verified as a whole. Texts made up in the tests go
 * to the "_from" functions to reach the errors and id clashes that the real library does not have.
 * The store tests then read the same library through a LocalStore, and the last test covers the
 * filling of step ids by itself.
 */
#include "dodozir_avezedi_vid/builtin_library.hpp"

#include <gmock/gmock.h>

#include <set>

#include "definition_kernel/engine/guide.hpp"
#include "definition_kernel/engine/technically_verify.hpp"
#include "definition_kernel/model/document.hpp"
#include "definition_kernel/packs/bike_shop_pack.hpp"
#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/local_pie_shop_pack.hpp"
#include "definition_kernel/packs/sprint_delivery_pack.hpp"
#include "definition_kernel/packs/webshop_pack.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
namespace dk = definition_kernel;
using namespace dodozir_avezedi_vid;
using ::testing::HasSubstr;

// Joins the packs in the order of precedence the merge is held to. Repeats are left in, so an id
// that two packs carry occurs twice here, the winning copy first.
std::vector<json> pack_documents() {
  std::vector<json> out;
  for (auto pack : {dk::community_pack::all_documents(), dk::local_pie_shop_pack::pack_owned_documents(),
                    dk::sprint_delivery_pack::pack_owned_documents(), dk::bike_shop_pack::pack_owned_documents(),
                    dk::webshop_pack::pack_owned_documents()}) {
    out.insert(out.end(), pack.begin(), pack.end());
  }
  return out;
}

std::vector<std::string> capability_names(const std::vector<dk::Capability>& capabilities) {
  std::vector<std::string> out;
  for (const auto& c : capabilities) out.push_back(c.capability);
  return out;
}

TEST(BuiltinLibrary, TheCarriedDocumentsInOrder) {
  // The id is written without its "@varirev/" prefix; `thing` is true for a thing type and false
  // for a field profile.
  struct Row {
    const char* id;
    bool thing;
    const char* label;
    std::vector<std::string> capabilities;
  };
  const Row rows[] = {
      {"unit@1.0.0", true, "Unit", {"collection-unit"}},
      {"single-choice@1.0.0", false, "Choice", {"exact"}},
      {"thing-reference@1.0.0", false, "Reference", {"thing-reference"}},
      {"multiline-text@1.0.0", false, "Text", {"full-text"}},
      {"time-interval@1.0.0", false, "Time window", {"temporal-interval"}},
      {"measured-quantity@1.0.0", false, "Stock quantity", {"measured-value"}},
      {"stock-decrease@0.1.0", false, "Stock decrease", {"inventory-delta"}},
      {"stock-increase@0.1.0", false, "Stock increase", {"inventory-delta"}},
      {"stock-decrease@0.2.0", false, "Stock decrease", {"measured-value", "inventory-delta"}},
      {"stock-increase@0.2.0", false, "Stock increase", {"measured-value", "inventory-delta"}},
      {"economic-intent@1.0.0", true, "Economic Intent", {}},
      {"economic-intent@1.1.0", true, "Economic Intent", {}},
      {"thing-status@1.0.0", false, "Thing status", {"exact"}},
      {"geo-location@1.0.0", false, "Geo location", {}},
      {"photo-attachment@1.0.0", false, "Photo attachment", {}},
      {"json-document@1.0.0", false, "JSON document", {"full-text"}},
      {"toggle-chip@1.0.0", false, "Toggle chip", {"toggle-chip"}},
      {"duration-chip@1.0.0", false, "Duration chip", {"duration-chip"}},
      {"budget-chip@1.0.0", false, "Budget chip", {"budget-chip"}},
      {"timestamp@1.0.0", false, "Date", {"picker-chip"}},
      {"color@1.0.0", false, "Color", {"picker-chip"}},
      {"text-thing@1.0.0", true, "Text thing", {}},
      {"photo-thing@1.0.0", true, "Photo thing", {}},
      {"schedule-document@1.0.0", true, "Schedule document", {}},
      {"commodity@0.1.0", true, "Commodity", {"collection-stock"}},
      {"demo-commodity-exchange@0.2.0", true, "Commodity exchange", {"process"}},
      {"add-remove-inventory@0.2.0", true, "Add/Remove Inventory", {"process"}},
  };
  const auto docs = load_json_builtin_docs().value();
  // Stops the test on a wrong count, since the loop pairs documents and rows by position.
  ASSERT_EQ(docs.size(), std::size(rows));
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const auto& row = rows[i];
    auto document = dk::Document::from_json(docs[i]);
    // Must be an ASSERT: the lines after it dereference the document.
    ASSERT_TRUE(document) << row.id << ": " << document.error();
    EXPECT_EQ(document->id(), std::string("@varirev/") + row.id);
    // A field profile gives null here, so the branch taken tells the document's kind, and
    // row.thing has to agree with it.
    if (const auto* thing = document->thing_type()) {
      EXPECT_TRUE(row.thing) << row.id;
      EXPECT_EQ(thing->label, row.label);
      EXPECT_EQ(capability_names(thing->capabilities), row.capabilities) << row.id;
    } else {
      EXPECT_FALSE(row.thing) << row.id;
      EXPECT_EQ(document->field_profile()->label, row.label);
      EXPECT_EQ(capability_names(document->field_profile()->capabilities), row.capabilities) << row.id;
    }
  }
  // The two Economic Intent versions differ in their id only.
  json second = docs[11];
  // Counted from 0, rows 10 and 11 are economic-intent 1.0.0 and 1.1.0; a document put in before
  // them shifts both indexes. With the ids made equal, any other difference fails the comparison.
  second["id"] = docs[10].at("id");
  EXPECT_EQ(second, docs[10]);
}

TEST(BuiltinLibrary, HoldsTogether) {
  const auto builtins = load_json_builtin_docs().value();
  const auto library = all_std_lib_docs().value();
  std::set<std::string> ids;
  for (const auto& document : library) ids.insert(document.at("id").get<std::string>());
  // A set as large as the list means that no id occurs twice. The total is the 27 carried
  // documents plus 235 from the packs, so a document added to either side changes it.
  EXPECT_EQ(ids.size(), library.size());
  EXPECT_EQ(library.size(), 262u);
  std::set<std::string> pack_ids;
  for (const auto& document : pack_documents()) pack_ids.insert(document.at("id").get<std::string>());
  // In the merge a carried document silently beats a pack's document of the same id, so the real
  // library must have no such clash.
  for (const auto& document : builtins) EXPECT_FALSE(pack_ids.contains(document.at("id"))) << document.at("id");

  // Each document is verified against the set of the whole library, not by itself.
  auto set = dk::package_set_from_json(library).value();
  for (const auto& document : set.documents()) {
    auto verified = dk::technically_verify(document.id(), set);
    EXPECT_TRUE(verified) << document.id() << ": " << (verified ? "" : verified.error().front());
  }
  for (const auto& value : builtins) {
    auto document = dk::Document::from_json(value).value();
    const auto* thing = document.thing_type();
    if (!thing) continue;
    EXPECT_EQ(dk::validate_thing_guides(*thing), std::vector<dk::GuideIssue>{}) << thing->id;
    for (const auto& guide : thing->flowGuides) {
      for (const auto& step : guide.steps) {
        const auto* box = step.form_box();
        if (!box || !box->role) continue;
        // A role used by a form box has to be declared by the same guide; "System" is the one role
        // allowed without that.
        bool declared = std::find(guide.roles.begin(), guide.roles.end(), *box->role) != guide.roles.end();
        EXPECT_TRUE(declared || *box->role == "System") << thing->id << " " << *box->role;
      }
    }
  }
}

TEST(BuiltinLibrary, TextsAndMergeOrder) {
  // "3" is valid JSON of the wrong kind, while "[{" does not parse and its error must say where.
  // The third text shows that the merging function passes the loader's error on unchanged.
  EXPECT_EQ(load_json_builtin_docs_from("3").error(), "builtin_definitions.json must be an array or object");
  EXPECT_THAT(load_json_builtin_docs_from("[{").error(), HasSubstr("line 1"));
  EXPECT_EQ(all_std_lib_docs_from("\"x\"").error(), "builtin_definitions.json must be an array or object");

  // One object is a library of that document, then the packs; its id beats a pack's; documents
  // without a text id are dropped.
  const auto packs = pack_documents();
  // Borrows the id of a pack document but has another body, so the merged list shows which of the
  // two won. It comes first, and the total stays at 235 because the pack's copy is left out.
  const json taken = {{"id", packs[3].at("id")}, {"shape", {{"kind", "string"}}}};
  auto single = all_std_lib_docs_from(taken.dump()).value();
  EXPECT_EQ(single.front(), taken);
  EXPECT_EQ(single.size(), 235u);  // the 235 pack documents, one of them replaced
  // The number id and the missing id fall away, and of the two "@a/b@1" the first stays, the one
  // without "x". One document is left, so the total is 1 + 235 = 236.
  auto dropped = all_std_lib_docs_from(R"([{"id": 1}, {"shape": {}}, {"id": "@a/b@1"}, {"id": "@a/b@1", "x": 1}])");
  EXPECT_EQ(dropped.value().front(), (json{{"id", "@a/b@1"}}));
  EXPECT_EQ(dropped.value().size(), 236u);

  // A document two packs carry comes from the earlier pack.
  const std::string shared = "@varirev/rel-process-preceded-by@0.1.0";
  auto library = all_std_lib_docs().value();
  auto kept = std::find_if(library.begin(), library.end(), [&](const json& d) { return d.at("id") == shared; });
  // The search stops at the first match, and the packs are joined in order of precedence, so this
  // is the copy that has to win.
  auto first = std::find_if(packs.begin(), packs.end(), [&](const json& d) { return d.at("id") == shared; });
  ASSERT_NE(kept, library.end());
  ASSERT_NE(first, packs.end());
  EXPECT_EQ(*kept, *first);
  // Shows that the webshop pack really carries the document too; without a second copy the
  // comparison above would say nothing about precedence.
  auto webshop = dk::webshop_pack::pack_owned_documents();
  auto in_webshop = std::find_if(webshop.begin(), webshop.end(), [&](const json& d) { return d.at("id") == shared; });
  ASSERT_NE(in_webshop, webshop.end());
}

using Builtins = StoreTest;

TEST_F(Builtins, LoadAndList) {
  EXPECT_EQ(store().load_builtin("@varirev/single-choice@1.0.0").value().at("label"), "Choice");
  // The last document of the last pack stands for the pack side of the library, which load_builtin
  // has to search as well.
  auto pack_doc = pack_documents().back();
  EXPECT_EQ(store().load_builtin(pack_doc.at("id").get<std::string>()).value(), pack_doc);
  // Ids are matched exactly: a shortened version, a trailing space and an empty id all fail, and
  // the error quotes the id untouched.
  for (const char* id : {"@varirev/unit@1.0", "@varirev/unit@1.0.0 ", ""}) {
    EXPECT_EQ(store().load_builtin(id).error(), "built-in / pack package '" + std::string(id) + "' not found");
  }
  // Ordered JSON keeps the fields in the order they were written, which the text at the end pins;
  // plain json would sort "contentHash" before "id".
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  const auto listed = store().list_builtins().value();
  for (const auto& row : listed) rows.push_back(row.to_json());
  // The 9 thing types among the 27 carried documents, in their carried order. Field profiles and
  // pack documents are not listed, though load_builtin finds them.
  const char* ids[] = {"unit@1.0.0",        "economic-intent@1.0.0", "economic-intent@1.1.0",
                       "text-thing@1.0.0",  "photo-thing@1.0.0",     "schedule-document@1.0.0",
                       "commodity@0.1.0",   "demo-commodity-exchange@0.2.0", "add-remove-inventory@0.2.0"};
  ASSERT_EQ(rows.size(), std::size(ids));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("id"), std::string("@varirev/") + ids[i]);
  EXPECT_EQ(platform::json_text::write_compact(rows[0]),
            R"({"id":"@varirev/unit@1.0.0","source":"built-in","contentHash":null,"label":"Unit"})");
}

TEST(UpgradeGuideIds, FillsMissingStepIds) {
  // Missing, empty, number and null ids are filled with the step's position, which starts again at
  // 0 in each guide. The 7 is no object and gets nothing but still takes up position 3, so the
  // next step becomes "step-4". An id of two spaces is not empty and stays, and a guide whose
  // steps are no list is left alone.
  json document = json::parse(R"({"flowGuides": [
      {"steps": [{}, {"id": "a"}, {"id": ""}, 7, {"id": 3}, {"id": "  "}]},
      {"steps": {"id": ""}}, 5, {"steps": [{"id": null}]}]})");
  json expected = json::parse(R"({"flowGuides": [
      {"steps": [{"id": "step-0"}, {"id": "a"}, {"id": "step-2"}, 7, {"id": "step-4"}, {"id": "  "}]},
      {"steps": {"id": ""}}, 5, {"steps": [{"id": "step-0"}]}]})");
  EXPECT_EQ(upgrade_guide_ids(document), expected);
  // Guides that are no list, a document without guides and a document that is no object come back
  // as they were, without an error.
  for (const char* unchanged : {R"({"flowGuides": {"steps": [{}]}})", R"({"label": "x"})", "[1]"}) {
    EXPECT_EQ(upgrade_guide_ids(json::parse(unchanged)), json::parse(unchanged)) << unchanged;
  }
}

}  // namespace
