/*
 * Saves, lists, loads and deletes drafts in a temporary store, then compares both the returned
 * rows and the files left on disk. Drafts of one package family compete for a single place, and
 * two paths thin them out: a listing keeps the highest version and then the newest, while a save
 * keeps the draft just saved. Many cases write files directly, because a file whose name differs
 * from its inner draft id, or whose text is broken, does not come from a normal save.
 */
#include "dodozir_avezedi_vid/drafts.hpp"

#include <gmock/gmock.h>

#include "store_fixture.hpp"

namespace {

using namespace store_test;
using dodozir_avezedi_vid::DraftDocument;
using dodozir_avezedi_vid::package_family_id;
using ::testing::HasSubstr;
using ::testing::Not;

using Drafts = StoreTest;

DraftDocument draft(std::string id, std::string package, std::string updated, json document = json::object()) {
  return DraftDocument{std::move(id), std::move(package), std::move(document), std::move(updated)};
}

std::string file_of(const DraftDocument& d) { return dodozir_avezedi_vid::draft_file_text(d); }

// Sorted because a directory iterator gives its entries in no fixed order.
std::vector<std::string> file_names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// The key is the trimmed id cut at its last "@", unless that "@" is the first character. So "
// @a/b@1@x " gives "@a/b@1", "@only" stays whole and "x@" gives "x".
TEST(PackageFamily, Keys) {
  const std::pair<const char*, const char*> cases[] = {
      {"@a/b@1.2.0", "@a/b"},     {" @a/b@2 ", "@a/b"},   {"@a/b@next", "@a/b"},
      {" @a/b@1@x ", "@a/b@1"},   {"@only", "@only"},     {"plain", "plain"},
      {"x@", "x"},                {"", ""},
  };
  for (const auto& [id, key] : cases) EXPECT_EQ(package_family_id(id), key) << id;
}

TEST_F(Drafts, ListingKeepsOneDraftPerFamily) {
  struct File {
    std::string name;
    std::string text;
  };
  // Ids and file names are checked apart, since a file may hold a draft of another id and files
  // that are no drafts stay in the directory.
  struct Scenario {
    const char* name;
    std::vector<File> files;
    std::vector<std::string> listed;  // draft ids, newest first
    std::vector<std::string> left;    // file names afterwards
  };
  auto f = [](const DraftDocument& d) { return File{d.draftId + ".json", file_of(d)}; };
  // In the first scenario version 2.0.0 beats 1.0.0 despite the latter's later "300", then "200"
  // beats "100", leaving mid-v2. As text "9" is greater than "10", so nine is listed first. Where
  // a.json holds the losing draft b, deletion looks for b.json, finds none, and a.json stays.
  // Where x loses but x.json holds y, the chosen draft of another family, x.json must survive.
  const Scenario scenarios[] = {
      {"highest version, then newest",
       {f(draft("new-v1", "@a/b@1.0.0", "300")), f(draft("old-v2", "@a/b@2.0.0", "100")),
        f(draft("mid-v2", "@a/b@2.0.0", "200"))},
       {"mid-v2"},
       {"mid-v2.json"}},
      {"1.2 and 1.2.0 are equal versions",
       {f(draft("short", "@a/b@1.2", "200")), f(draft("long", "@a/b@1.2.0", "100"))},
       {"short"},
       {"short.json"}},
      {"an unparsable id in the family: newest wins",
       {f(draft("parsed", "@a/b@9.0.0", "100")), f(draft("unparsed", "@a/b@next", "200"))},
       {"unparsed"},
       {"unparsed.json"}},
      {"updatedAt compares as text",
       {f(draft("ten", "@a/x@1", "10")), f(draft("nine", "@a/y@1", "9"))},
       {"nine", "ten"},
       {"nine.json", "ten.json"}},
      {"other names are ignored",
       {f(draft("d", "@a/b@1", "1")), {"notes.txt", "{"}, {"A.JSON", "{"}, {".json", "{"}, {".d.json.tmp-0a1b", "{\"dr"}},
       {"d"},
       {".d.json.tmp-0a1b", ".json", "A.JSON", "d.json", "notes.txt"}},
      {"deletion goes by the id inside the file",
       {{"a.json", file_of(draft("b", "@a/b@1", "100"))}, f(draft("c", "@a/b@2", "200"))},
       {"c"},
       {"a.json", "c.json"}},
      {"a file listed under its inner id",
       {{"a.json", file_of(draft("b", "@a/b@1", "100"))}},
       {"b"},
       {"a.json"}},
      {"two files with one draft id",
       {{"a.json", file_of(draft("x", "@a/b@1", "100"))}, {"b.json", file_of(draft("x", "@a/b@1", "100"))}},
       {"x"},
       {"a.json", "b.json"}},
      {"a file named like a deleted id that holds another family's chosen draft",
       {{"a.json", file_of(draft("x", "@a/one@1", "100"))}, f(draft("z", "@a/one@2", "300")),
        {"x.json", file_of(draft("y", "@a/two@1", "200"))}},
       {"z", "y"},
       {"a.json", "x.json", "z.json"}},
      {"no drafts", {}, {}, {}},
  };
  for (const auto& s : scenarios) {
    // Each scenario starts from an empty directory, or files left by the one before would join its
    // families.
    fs::remove_all(drafts());
    fs::create_directories(drafts());
    for (const auto& file : s.files) write(drafts() / file.name, file.text);
    auto listed = store().list_drafts();
    ASSERT_TRUE(listed) << s.name << ": " << listed.error();
    std::vector<std::string> ids;
    for (const auto& row : *listed) ids.push_back(row.draftId);
    EXPECT_EQ(ids, s.listed) << s.name;
    EXPECT_EQ(file_names(drafts()), s.left) << s.name;
  }
}

// Three families, so no row displaces another. A label that is not text (5) and a document that is
// an array both give a null label instead of an error.
TEST_F(Drafts, SummaryRows) {
  store().save_draft(draft("n", "@a/n@1", "3", {{"label", 5}})).value();
  store().save_draft(draft("s", "@a/s@1", "2", {{"label", "Pie"}})).value();
  store().save_draft(draft("x", "@a/x@1", "1", json::array({1}))).value();
  // ordered_json keeps insertion order, so the text below also pins the order of the fields in a
  // row.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  const auto listed = store().list_drafts().value();
  for (const auto& row : listed) rows.push_back(row.to_json());
  EXPECT_EQ(platform::json_text::write_compact(rows),
            R"([{"draftId":"n","packageId":"@a/n@1","label":null,"updatedAt":"3"},)"
            R"({"draftId":"s","packageId":"@a/s@1","label":"Pie","updatedAt":"2"},)"
            R"({"draftId":"x","packageId":"@a/x@1","label":null,"updatedAt":"1"}])");
}

// The listing keeps what a draft's file says while the file stays as it is; one written anew, by a
// save or by hand, is read again.
TEST_F(Drafts, AFileWrittenAnewIsReadAgain) {
  auto labels = [&] {
    std::vector<std::string> out;
    const auto listed = store().list_drafts().value();
    for (const auto& row : listed) out.push_back(row.draftId + " " + row.label.value_or("-"));
    return out;
  };
  store().save_draft(draft("p", "@a/p@1", "1", {{"label", "Pie"}})).value();
  EXPECT_EQ(labels(), std::vector<std::string>{"p Pie"});
  // Asked again with the file untouched: the answer must be the same.
  EXPECT_EQ(labels(), std::vector<std::string>{"p Pie"});
  store().save_draft(draft("p", "@a/p@1", "2", {{"label", "Tart"}})).value();
  EXPECT_EQ(labels(), std::vector<std::string>{"p Tart"});
  // The drafts with "Tart" and "2" and with "Cake" and "3" have file texts of equal length, so a
  // file size alone would not reveal this change.
  write(drafts() / "p.json", file_of(draft("p", "@a/p@1", "3", {{"label", "Cake"}})));
  EXPECT_EQ(labels(), std::vector<std::string>{"p Cake"});
  write(drafts() / "q.json", file_of(draft("q", "@a/q@1", "4", {{"label", "Flan"}})));
  EXPECT_EQ(labels(), (std::vector<std::string>{"q Flan", "p Cake"}));
}

TEST_F(Drafts, SavingPrunesTheFamilyWhateverTheVersion) {
  store().save_draft(draft("v2", "@a/b@2.0.0", "100")).value();
  store().save_draft(draft("other", "@a/c@1.0.0", "100")).value();
  write(drafts() / "notes.txt", "{");
  // The lower version is saved last and still wins: v2.json goes, while the other family and
  // notes.txt are left alone. Saving v2 again turns it round.
  store().save_draft(draft("v1", "@a/b@1.0.0", "50")).value();
  EXPECT_EQ(file_names(drafts()), (std::vector<std::string>{"notes.txt", "other.json", "v1.json"}));
  store().save_draft(draft("v2", "@a/b@2.0.0", "200")).value();
  EXPECT_EQ(file_names(drafts()), (std::vector<std::string>{"notes.txt", "other.json", "v2.json"}));
}

// Files renamed by hand: pruning removes the file it read, never the file its inner id names.
TEST_F(Drafts, SavingPrunesTheFilesItReadNeverAnotherFamilysDraft) {
  // a.json holds x of family one, and x.json holds y of family two. Saving into family one must
  // remove a.json; going by the inner id x would delete the other family's draft instead. A
  // listing differs here: it deletes by id and leaves such an a.json in place.
  write(drafts() / "a.json", file_of(draft("x", "@a/one@1", "100")));
  write(drafts() / "x.json", file_of(draft("y", "@a/two@1", "200")));
  store().save_draft(draft("new", "@a/one@2", "300")).value();
  EXPECT_EQ(file_names(drafts()), (std::vector<std::string>{"new.json", "x.json"}));
  const auto rows = store().list_drafts().value();
  std::vector<std::string> listed;
  for (const auto& row : rows) listed.push_back(row.packageId);
  EXPECT_EQ(listed, (std::vector<std::string>{"@a/one@2", "@a/two@1"}));
}

TEST_F(Drafts, FileFormatAndRoundTrip) {
  // The keys are given out of order on purpose: inside the document they are written sorted, while
  // the four outer fields keep their fixed order.
  auto d = draft("d1", "@a/b@1", "1700000000", {{"z", 1}, {"a", {{"y", true}, {"b", nullptr}}}});
  store().save_draft(d).value();
  EXPECT_EQ(read(drafts() / "d1.json"),
            "{\n  \"draftId\": \"d1\",\n  \"packageId\": \"@a/b@1\",\n  \"document\": {\n    \"a\": {\n"
            "      \"b\": null,\n      \"y\": true\n    },\n    \"z\": 1\n  },\n  \"updatedAt\": \"1700000000\"\n}");
  auto loaded = store().load_draft("d1").value();
  EXPECT_EQ(loaded.to_json(), d.to_json());
  EXPECT_EQ(platform::json_text::write_compact(loaded.to_json()),
            R"({"draftId":"d1","packageId":"@a/b@1","document":{"a":{"b":null,"y":true},"z":1},"updatedAt":"1700000000"})");
  // The array form is read too; the file's inner id is not compared with the requested one.
  write(drafts() / "arr.json", R"(["other", "@a/b@1", null, "5"])");
  EXPECT_EQ(store().load_draft("arr").value().draftId, "other");
}

TEST_F(Drafts, BadFilesFailWithTheirTextAndChangeNothing) {
  // Called before the first snapshot, so that whatever the store sets up is not taken for a
  // change.
  store();
  const std::pair<std::string, std::string> cases[] = {
      {"\xff", "stream did not contain valid UTF-8"},
      {R"({"draftId":"x","packageId":"p","document":{}})", "missing field `updatedAt`"},
      {R"({"draftId":"x","draftId":"y","packageId":"p","document":{},"updatedAt":"1"})", "duplicate field `draftId`"},
      {"3", "invalid type: integer `3`, expected struct DraftDocument"},
      {R"({"draftId":1,"packageId":"p","document":{},"updatedAt":"1"})", "invalid type: integer `1`"},
      {R"(["x","p",{}])", "struct DraftDocument with 4 elements"},
      {R"({"draftId":"x")", "line 1"},
  };
  // Both belong to family @a/b, so a listing that could read every file would delete keep.json as
  // the lower version. The unchanged tree shows that one unreadable file stops the listing before
  // it deletes anything.
  write(drafts() / "keep.json", file_of(draft("keep", "@a/b@1", "1")));
  write(drafts() / "prune-me.json", file_of(draft("prune-me", "@a/b@2", "2")));
  for (const auto& [text, message] : cases) {
    write(drafts() / "bad.json", text);
    const auto before = tree(tmp.path());
    EXPECT_THAT(store().load_draft("bad").error(), HasSubstr(message)) << text;
    EXPECT_THAT(store().list_drafts().error(), HasSubstr(message)) << text;
    EXPECT_EQ(tree(tmp.path()), before) << text;
  }
  // Once its own file is written a save succeeds: pruning passes over the bad file, which stays.
  store().save_draft(draft("new", "@a/b@3", "3")).value();
  EXPECT_EQ(file_names(drafts()), (std::vector<std::string>{"bad.json", "new.json"}));
  EXPECT_THAT(store().prune_other_drafts_in_family("new", "@a/b@3").error(), HasSubstr("line 1"));

  // The bad file has to go first, or its error could be the one reported. The directory then
  // counts as a draft by its name and fails when read.
  fs::remove(drafts() / "bad.json");
  fs::create_directory(drafts() / "dir.json");
  EXPECT_EQ(store().list_drafts().error(), "Is a directory (os error 21)");
  EXPECT_EQ(store().load_draft("absent").error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(store().delete_draft("absent"));
}

TEST_F(Drafts, IdsThatWouldNameAnotherFileAreRefused) {
  store();
  // Real drafts outside the drafts directory and in a subdirectory, so that an id holding a path
  // would have something to read, overwrite or delete.
  write(tmp / "x.json", file_of(draft("x", "@a/b@1", "1")));
  write(drafts() / "sub" / "y.json", file_of(draft("y", "@a/b@1", "1")));
  // The length 3 is needed for the last id: built from the literal alone, the string would end at
  // the zero byte and be the acceptable id "a".
  const std::string ids[] = {"", ".", "..", "../x", "sub/y", "a\\b", std::string("a\0b", 3)};
  const auto before = tree(tmp.path());
  for (const auto& id : ids) {
    // Load, save and delete all run before the first check, and each must refuse the id itself.
    for (const auto& error : {store().load_draft(id).error(), store().save_draft(draft(id, "@a/b@1", "1")).error(),
                              store().delete_draft(id).error()}) {
      EXPECT_THAT(error, HasSubstr("invalid draft id '")) << id;
      EXPECT_THAT(error, Not(HasSubstr("already exists"))) << id;
    }
  }
  EXPECT_EQ(tree(tmp.path()), before);
  // An id read from a file is checked like any other before its deletion.
  write(drafts() / "a.json", file_of(draft("../x", "@a/b@1", "1")));
  // Version 2 makes b the winner, so the listing sets out to delete "../x", meets the id check and
  // fails as a whole.
  write(drafts() / "b.json", file_of(draft("b", "@a/b@2", "2")));
  EXPECT_THAT(store().list_drafts().error(), HasSubstr("invalid draft id '../x'"));
  EXPECT_TRUE(fs::exists(tmp / "x.json"));
}

}  // namespace
