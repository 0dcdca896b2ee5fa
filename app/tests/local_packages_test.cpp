/*
 * Checks how package ids become files under a data root, and how the store lists, loads and
 * combines the envelopes found there. The tests put files straight into the packages folder and
 * compare what the path function, the listing, the loaders and the package set answer. An envelope
 * can carry two forms of a document: the plain loader prefers `graphDocument`, while the export
 * loader takes `document`. Failures come back as error values whose text is checked too.
 */
#include "dodozir_avezedi_vid/local_packages.hpp"

#include <gmock/gmock.h>

#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
using dodozir_avezedi_vid::package_path;
using ::testing::HasSubstr;

using LocalPackages = StoreTest;

TEST(PackagePath, FollowsTheParsedId) {
  const fs::path root = "/data";
  const std::pair<const char*, const char*> cases[] = {
      {"@a/b@1.2.3", "/data/packages/a/b@1.2.3.json"}, {"@a/b@1.x", "/data/packages/a/b@1.json"},
      {"@a/b@1.*", "/data/packages/a/b@1.json"},       {"@a/b@1", "/data/packages/a/b@1.json"},
      {"@a/b@1.2.x", "/data/packages/a/b@1.2.json"},   {" @a/b@1.2.3\t", "/data/packages/a/b@1.2.3.json"},
      {"@a/..b@1", "/data/packages/a/..b@1.json"},
  };
  for (const auto& [id, path] : cases) EXPECT_EQ(package_path(root, id).value(), path) << id;
  EXPECT_EQ(package_path(root, "a/b@1").error(), "package id must start with '@': 'a/b@1'");
}

TEST_F(LocalPackages, IdsThatWouldLeaveTheirFolderAreRefused) {
  store();
  // Files an escaping id would name, so that a read would find something.
  write(tmp / "x@1.json", envelope(profile("@a/x@1")).dump());
  write(root / "x@1.json", envelope(profile("@a/x@1")).dump());
  // The explicit length 8 keeps the text after the embedded NUL; built from the bare literal, the
  // string would end at `@a/b`.
  const std::string ids[] = {"@../x@1",  "@a/../../x@1", "@a/b/../../../x@1", "@./x@1",  "@a/.@1",
                             "@a/..@1",  "@a\\b/x@1",    "@a/b\\x@1",         "@a/b\x01@1", std::string("@a/b\0x@1", 8)};
  const auto before = tree(tmp.path());
  for (const auto& id : ids) {
    auto path = package_path(root, id);
    ASSERT_FALSE(path) << id;
    EXPECT_THAT(path.error(), HasSubstr("cannot name a file or a URL")) << id;
    // Both loaders hand on the path error unchanged, even where a readable file lies at the
    // escaped place.
    EXPECT_EQ(store().load_local_package(id).error(), path.error()) << id;
    EXPECT_EQ(store().load_local_package_for_export(id).error(), path.error()) << id;
  }
  EXPECT_EQ(tree(tmp.path()), before);
}

TEST_F(LocalPackages, ListingRows) {
  store();
  write_json(packages() / "a" / "c@1.0.0.json", envelope(profile("@a/c@1.0.0", "C")));
  write_json(packages() / "a" / "b@2.0.0.json", envelope(profile("@a/b@2.0.0"), std::nullopt));
  // Sits directly in the packages folder, yet its row carries `@t/top@1`: the id comes from the
  // envelope, not from the file's place.
  write_json(packages() / "top@1.json", envelope(profile("@t/top@1")));
  // An empty id here and a missing one in the next file each drop the file from the rows without
  // an error.
  write_json(packages() / "a" / "empty@1.json", envelope(profile("")));
  write_json(packages() / "a" / "none@1.json", json{{"document", profile("@a/none@1")}});
  // Neither this file nor the next may be parsed, since a lone `{` would fail the whole listing:
  // one lacks the `.json` ending, the other lies two folders deep.
  write(packages() / "a" / "notes.txt", "{");
  write(packages() / "a" / "old" / "deep@1.json", "{");
  json rows = json::array();
  const auto listed = store().list_local_packages().value();
  // Converting to plain `json` sorts the keys, so `contentHash` comes first here; the last check
  // writes a row directly and sees its own order, `id` first.
  for (const auto& row : listed) rows.push_back(json(row.to_json()));
  EXPECT_EQ(platform::json_text::write_compact(rows),
            R"([{"contentHash":null,"id":"@a/b@2.0.0","label":null,"source":"local"},)"
            R"({"contentHash":"h","id":"@a/c@1.0.0","label":"C","source":"local"},)"
            R"({"contentHash":"h","id":"@t/top@1","label":null,"source":"local"}])");
  EXPECT_EQ(platform::json_text::write_compact(listed[1].to_json()),
            R"({"id":"@a/c@1.0.0","source":"local","contentHash":"h","label":"C"})");
}

TEST_F(LocalPackages, ABadFileFailsEveryListing) {
  store();
  write_json(packages() / "a" / "b@1.json", envelope(profile("@a/b@1")));
  const std::pair<std::string, std::string> cases[] = {
      {"a/broken.json", "line 1"},
      {"a/latin1.json", "stream did not contain valid UTF-8"},
  };
  for (const auto& [name, message] : cases) {
    // One text is JSON cut off after the colon; the other holds a lone byte 0xE9, which in UTF-8
    // must be followed by continuation bytes.
    write(packages() / name, name.ends_with("latin1.json") ? "{\"id\":\"\xe9\"}" : "{\"id\":");
    EXPECT_THAT(store().list_local_packages().error(), HasSubstr(message)) << name;
    EXPECT_THAT(store().known_documents().error(), HasSubstr(message)) << name;
    EXPECT_THAT(dodozir_avezedi_vid::local_package_set(store(), profile("@a/z@1")).error(), HasSubstr(message));
    fs::remove(packages() / name);
  }
  // A folder whose name ends in `.json` is not skipped: it is treated like a package file, and the
  // read error reaches the caller.
  fs::create_directories(packages() / "a" / "x.json");
  EXPECT_EQ(store().list_local_packages().error(), "Is a directory (os error 21)");
}

TEST_F(LocalPackages, LoadingTakesTheRightMember) {
  store();
  json both = envelope(profile("@a/both@1"));
  both["graphDocument"] = {{"submitted", true}};
  write_json(packages() / "a" / "both@1.json", both);
  write_json(packages() / "a" / "only@1.json", json{{"document", 1}});
  // A present but null `graphDocument` still counts: the plain loader answers null instead of
  // falling back to `document`, from which the export loader gets 2.
  write_json(packages() / "a" / "null@1.json", json{{"graphDocument", nullptr}, {"document", 2}});
  write_json(packages() / "a" / "neither@1.json", json{{"id", "@a/neither@1"}});

  EXPECT_EQ(store().load_local_package("@a/both@1").value(), (json{{"submitted", true}}));
  EXPECT_EQ(store().load_local_package_for_export("@a/both@1").value(), profile("@a/both@1"));
  EXPECT_EQ(store().load_local_package("@a/only@1.x").value(), 1);
  EXPECT_EQ(store().load_local_package_for_export("@a/only@1").value(), 1);
  EXPECT_EQ(store().load_local_package("@a/null@1").value(), nullptr);
  EXPECT_EQ(store().load_local_package_for_export("@a/null@1").value(), 2);
  EXPECT_EQ(store().load_local_package("@a/neither@1").error(), "package envelope missing document");
  EXPECT_EQ(store().load_local_package(" @a/absent@1 ").error(), "local package ' @a/absent@1 ' not found");
  EXPECT_EQ(store().load_local_package("nope").error(), "package id must start with '@': 'nope'");
  // The excerpt keeps 64 characters, 3 for `@a/` and 61 of the `n`s, then an ellipsis. A name this
  // long exceeds the usual file name limits, yet the answer is still the plain not-found error.
  const std::string long_id = "@a/" + std::string(100'000, 'n') + "@1";
  EXPECT_EQ(store().load_local_package(long_id).error(),
            "local package '@a/" + std::string(61, 'n') + "\u2026' not found");
}

TEST_F(LocalPackages, KnownDocumentsAndThePackageSet) {
  store();
  const auto library = dodozir_avezedi_vid::all_std_lib_docs().value();
  EXPECT_EQ(store().known_documents().value(), library);

  // A local package standing for a built-in: its submitted form in the set, its stored form known.
  json local_unit = profile("@varirev/unit@1.0.0", "Local unit");
  json env = envelope(local_unit);
  env["graphDocument"]["label"] = "Submitted unit";
  write_json(packages() / "varirev" / "unit@1.0.0.json", env);
  write_json(packages() / "a" / "gone@1.json", json{{"id", "@a/gone@1"}});  // lists, does not load

  auto known = store().known_documents().value();
  // One more than the library, not two: the local unit is added beside the built-in of the same
  // id, and the envelope without a document is passed over without an error.
  ASSERT_EQ(known.size(), library.size() + 1);
  EXPECT_EQ(known.back(), local_unit);

  auto set = dodozir_avezedi_vid::local_package_set(store(), profile("@a/new@1")).value();
  const auto* unit = set.find("@varirev/unit@1.0.0");
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->field_profile()->label, "Submitted unit");
  EXPECT_EQ(set.documents().front().id(), "@varirev/unit@1.0.0");  // in the built-in's place
  EXPECT_EQ(set.documents().back().id(), "@a/new@1");

  // The given document takes the local package's place; an unreadable one fails the set.
  auto given = dodozir_avezedi_vid::local_package_set(store(), profile("@varirev/unit@1.0.0", "Given")).value();
  EXPECT_EQ(given.find("@varirev/unit@1.0.0")->field_profile()->label, "Given");
  // `set` also gained `@a/new@1`; here the given id already has a place, so the count is one
  // lower.
  EXPECT_EQ(given.documents().size(), set.documents().size() - 1);
  EXPECT_EQ(dodozir_avezedi_vid::local_package_set(store(), json{{"id", "@a/x@1"}}).error(),
            "document is neither a Thing type (has `fields`) nor a field profile (has `shape`)");
}

// What a package's file says is kept while the file stays as it is; each change of the folder shows
// in the next listing and package set.
TEST_F(LocalPackages, AFileChangedAddedOrRemovedIsReadAgain) {
  store();
  const fs::path first = packages() / "a" / "p@1.json";
  // Sums up the folder's state through both the listing and the package set. The given id matches
  // neither p nor q, so it cannot take their place in the set.
  auto shown = [&] {
    std::vector<std::string> rows;
    const auto listed = store().list_local_packages().value();
    for (const auto& row : listed) rows.push_back(row.id + " " + row.label.value_or("-"));
    auto set = dodozir_avezedi_vid::local_package_set(store(), profile("@a/given@1")).value();
    const auto* p = set.find("@a/p@1");
    rows.push_back(p ? "set: " + p->field_profile()->label.value_or("-") : "set: none");
    rows.push_back(set.find("@a/q@1") ? "set has q" : "set lacks q");
    return rows;
  };
  write_json(first, envelope(profile("@a/p@1", "First")));
  EXPECT_THAT(shown(), ::testing::ElementsAre("@a/p@1 First", "set: First", "set lacks q"));
  EXPECT_THAT(shown(), ::testing::ElementsAre("@a/p@1 First", "set: First", "set lacks q"));
  // `First` and `Later` have the same length, so the file keeps its size and the change has to be
  // noticed by something else.
  write_json(first, envelope(profile("@a/p@1", "Later")));
  EXPECT_THAT(shown(), ::testing::ElementsAre("@a/p@1 Later", "set: Later", "set lacks q"));
  write_json(packages() / "a" / "q@1.json", envelope(profile("@a/q@1", "Q")));
  EXPECT_THAT(shown(), ::testing::ElementsAre("@a/p@1 Later", "@a/q@1 Q", "set: Later", "set has q"));
  fs::remove(first);
  EXPECT_THAT(shown(), ::testing::ElementsAre("@a/q@1 Q", "set: none", "set has q"));
}

}  // namespace
