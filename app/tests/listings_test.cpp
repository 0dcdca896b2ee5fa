/*
 * Checks the three library listings: field profiles, inventoriable thing types and definition
 * packs. For the first two, a test writes package files into the store's packages directory and
 * looks at how these local rows join the built-in ones, in what order and with which label. Pack
 * entries are compared with the bundled packs and their documents, and once more with a small
 * handmade pack that needs no store. Comparisons through compact JSON text cover rows, order and
 * field order at once.
 */
#include "dodozir_avezedi_vid/listings.hpp"

#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "definition_kernel/packs/pack_data.hpp"
#include "dodozir_avezedi_vid/builtin_library.hpp"

#include "definition_kernel/packs/definition_packs.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
using dodozir_avezedi_vid::PackageSummary;

using Listings = StoreTest;

// Builds a document with the capability that the inventoriable listing selects by. Without a label
// the key is left out, not set to null.
json collection_stock(std::string id, std::optional<std::string> label) {
  json doc = {{"id", std::move(id)}, {"fields", json::array()},
              {"capabilities", json::array({{{"capability", "collection-stock"}}})}};
  if (label) doc["label"] = *label;
  return doc;
}

TEST_F(Listings, FieldProfiles) {
  store();
  // This id is also a built-in one. The profile listing keeps both rows, the built-in first and
  // the local one right after it.
  write_json(packages() / "varirev" / "color@1.0.0.json", envelope(profile("@varirev/color@1.0.0", "Mine")));
  write_json(packages() / "a" / "t@1.json", envelope(thing("@a/t@1")));
  // A bare document without the envelope around it; the listing must still succeed.
  write_json(packages() / "a" / "broken@1.json", json{{"id", "@a/broken@1"}});
  const auto rows = store().list_field_profiles().value();
  auto color = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "@varirev/color@1.0.0"; });
  ASSERT_NE(color, rows.end());
  EXPECT_EQ(color->source, "built-in");
  EXPECT_EQ(color->label, "Color");
  // Guards the color[1] reads below, which would otherwise go past the last row.
  ASSERT_NE(color + 1, rows.end());
  EXPECT_EQ(color[1].source, "local");
  EXPECT_EQ(color[1].label, "Mine");
  EXPECT_EQ(color[1].contentHash, "h");
  // The comparison is strict, so the two rows with an equal id still count as sorted.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
  for (const auto& row : rows) EXPECT_NE(row.id, "@a/t@1");
  // Profiles that packs generate are listed as built-in too.
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& r) {
    return r.id == "@varirev/measured-quantity@2.0.0" && r.source == "built-in";
  }));
}

TEST_F(Listings, InventoriableThingTypes) {
  store();
  // Again the id of a built-in, but this listing shows it once and the built-in row wins, unlike
  // the profile listing.
  write_json(packages() / "varirev" / "commodity@0.1.0.json", envelope(collection_stock("@varirev/commodity@0.1.0", "Mine")));
  write_json(packages() / "z" / "apple@1.json", envelope(collection_stock("@z/apple@1", "apple")));
  write_json(packages() / "z" / "Apple@1.json", envelope(collection_stock("@z/Apple@1", "Apple")));
  write_json(packages() / "z" / "bare@1.json", envelope(collection_stock("@z/bare@1", std::nullopt)));
  json listed_label = envelope(collection_stock("@z/listed@1", "From document"));
  // With the label gone from graphDocument, the expected "From document" has to come from
  // elsewhere in the envelope.
  listed_label["graphDocument"].erase("label");
  write_json(packages() / "z" / "listed@1.json", listed_label);
  write_json(packages() / "z" / "plain@1.json", envelope(profile("@z/plain@1", "Aaa")));

  const auto rows = store().list_inventoriable_thing_types().value();
  // Gives a position in rows, not just a row, so that the checks below can compare where two ids
  // stand. An id that is not listed gives rows.end().
  auto at = [&](std::string_view id) {
    return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
  };
  ASSERT_NE(at("@varirev/commodity@0.1.0"), rows.end());
  EXPECT_EQ(at("@varirev/commodity@0.1.0")->source, "built-in");
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "@varirev/commodity@0.1.0"; }), 1);
  EXPECT_EQ(at("@z/plain@1"), rows.end());
  EXPECT_EQ(at("@z/listed@1")->label, "From document");
  EXPECT_EQ(at("@z/listed@1")->source, "local");
  EXPECT_EQ(at("@z/listed@1")->contentHash, "h");
  // "@…" (no label) < "Apple" < "apple", byte by byte.
  EXPECT_LT(at("@z/bare@1"), at("@z/Apple@1"));
  EXPECT_LT(at("@z/Apple@1"), at("@z/apple@1"));
  // Rows sort by label, or by id where there is no label. "@" is 0x40, "A" 0x41 and "a" 0x61,
  // which puts an unlabelled "@z/bare@1" ahead of both apples.
  auto key = [](const PackageSummary& r) { return r.label ? *r.label : r.id; };
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); }));
}

TEST_F(Listings, DefinitionPacks) {
  const auto entries = store().list_definition_packs().value();
  const auto packs = definition_kernel::bundled_definition_packs();
  // Stops the test on another count, since the loop and the fixed positions below index entries
  // and packs side by side.
  ASSERT_EQ(entries.size(), 5u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].packId, packs[i].id);
    EXPECT_EQ(entries[i].description, packs[i].description);
    std::set<std::string> ids;
    for (const auto& process : entries[i].processes) {
      // insert reports false for an id already in the set, so a process listed both as root and as
      // member fails here.
      EXPECT_TRUE(ids.insert(process.id).second) << process.id;
      EXPECT_EQ(process.source, "pack");
    }
    // Root processes come first, in their order.
    for (std::size_t r = 0; r < packs[i].root_processes.size(); ++r) {
      // at throws when there are fewer processes than roots, which fails the test instead of
      // reading past the end.
      EXPECT_EQ(entries[i].processes.at(r).id, packs[i].root_processes[r].definition_id);
    }
  }
  const auto& pie = entries[1];
  ASSERT_EQ(pie.processes.size(), 4u);
  for (const auto& process : pie.processes) {
    auto document = store().load_builtin(process.id).value();
    EXPECT_EQ(process.label, document.at("label").get<std::string>());
  }
  // This pack names no root processes, so its rows can come only from members, and each one's
  // document must have the "process" capability.
  const auto& sprint = entries[2];
  EXPECT_TRUE(packs[2].root_processes.empty());
  EXPECT_FALSE(sprint.processes.empty());
  for (const auto& process : sprint.processes) {
    auto caps = store().load_builtin(process.id).value().at("capabilities");
    EXPECT_TRUE(std::any_of(caps.begin(), caps.end(), [](const json& c) { return c.at("capability") == "process"; }));
  }
  // An entry without a description writes null; the key is not dropped.
  EXPECT_EQ(platform::json_text::write_compact(dodozir_avezedi_vid::DefinitionPackLibraryEntry{"p", "P", {}, {}}.to_json()),
            R"({"packId":"p","label":"P","description":null,"processes":[]})");
}

template <class Rows>
std::string written(const Rows& rows) {
  // Keeps the order in which to_json adds the fields, so two equal texts mean the same rows, in
  // the same order, with the same fields.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& row : rows) out.push_back(row.to_json());
  return platform::json_text::write_compact(out);
}

// The listings' carried parts are worked out once, on any thread, and every later answer starts
// from the very rows: local packages join an answer without changing what the next one lists.
TEST_F(Listings, CarriedPartsAreKeptAsWorkedOut) {
  // The positions matter below: 0 is field profiles, 1 thing types, 2 definition packs.
  auto answers = [&] {
    return std::vector<std::string>{written(store().list_field_profiles().value()),
                                    written(store().list_inventoriable_thing_types().value()),
                                    written(store().list_definition_packs().value())};
  };
  // Runs while answers() asks for the same parts, so either thread may be the first to need them.
  std::thread aside(dodozir_avezedi_vid::prepare_carried_listings);
  const auto carried = answers();
  // Has to come before the thread object goes out of scope: destroying a thread that is still
  // joinable ends the program.
  aside.join();

  // Works the pack entries out again from the library data, as a check on the kept ones that does
  // not go through the store.
  const auto library =
      dodozir_avezedi_vid::all_std_lib_docs_from(definition_kernel::pack_data::builtin_definitions_json()).value();
  EXPECT_EQ(carried[2], written(dodozir_avezedi_vid::definition_pack_entries(
                            definition_kernel::bundled_definition_packs(), library)));

  write_json(packages() / "a" / "profile@1.json", envelope(profile("@a/profile@1", "Mine")));
  write_json(packages() / "a" / "stock@1.json", envelope(collection_stock("@a/stock@1", "Stock")));
  const auto with_local = answers();
  EXPECT_THAT(with_local[0], ::testing::HasSubstr(R"({"id":"@a/profile@1","source":"local")"));
  EXPECT_THAT(with_local[1], ::testing::HasSubstr(R"({"id":"@a/stock@1","source":"local")"));
  // With the local files gone the answers must equal the first ones; a local row that had slipped
  // into the kept parts would show up here.
  fs::remove_all(packages() / "a");
  EXPECT_EQ(answers(), carried);
}

TEST(DefinitionPackEntries, RootsFirstThenProcessMembers) {
  definition_kernel::BundledDefinitionPack pack;
  pack.id = "@p/pack@1";
  pack.label = "Pack";
  // The first root has no document in the library and keeps the label given by the pack. The
  // second has one, so "Root document" replaces "Pack label".
  pack.root_processes = {{"@p/no-document@1", "Given label"}, {"@p/root@1", "Pack label"}};
  // Of the five members only other@1 adds a row: root@1 is already listed, plain@1 and profile@1
  // are no processes, and absent@1 has no document.
  pack.pack_member_ids = {"@p/root@1", "@p/other@1", "@p/plain@1", "@p/profile@1", "@p/absent@1"};
  auto process = [](std::string id, std::optional<std::string> label) {
    json doc = {{"id", std::move(id)}, {"fields", json::array()},
                {"capabilities", json::array({{{"capability", "process"}}})}};
    if (label) doc["label"] = *label;
    return doc;
  };
  const std::vector<json> library = {process("@p/root@1", "Root document"), process("@p/other@1", std::nullopt),
                                     json{{"id", "@p/plain@1"}, {"fields", json::array()}},
                                     profile("@p/profile@1")};
  auto entries = dodozir_avezedi_vid::definition_pack_entries(std::span(&pack, 1), library);
  ASSERT_EQ(entries.size(), 1u);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const auto& row : entries[0].processes) rows.push_back(row.to_json());
  EXPECT_EQ(platform::json_text::write_compact(rows),
            R"([{"id":"@p/no-document@1","source":"pack","contentHash":null,"label":"Given label"},)"
            R"({"id":"@p/root@1","source":"pack","contentHash":null,"label":"Root document"},)"
            R"({"id":"@p/other@1","source":"pack","contentHash":null,"label":null}])");
  EXPECT_THAT(platform::json_text::write_compact(entries[0].to_json()), ::testing::HasSubstr(R"("description":null)"));
}

}  // namespace
