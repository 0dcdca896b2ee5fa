/*
 * Tests the dataset catalog: the exact JSON it writes, what it tolerates and refuses when reading,
 * and how it works with a remote object store. Local tests use a fresh temporary folder and
 * compare whole files byte for byte. Remote tests attach either a filesystem store, to inspect the
 * resulting objects, or an in-memory store that records calls and can be told to fail. Many tests
 * also check what must remain untouched after a failure, since a refused read, pull or put must
 * not damage existing entries.
 */
#include "dataset_publish/catalog.hpp"

#include <gtest/gtest.h>

#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;

// Covers the edges of the format: one partition with both timestamps and one with neither, the
// largest unsigned 64-bit row count, and a schema with unsorted keys, a null, a whole-number float
// and an escaped letter.
DatasetDocument sample_document() {
  return DatasetDocument{
      .dataset_id = "a/b/c",
      .schema_version = "1",
      .visibility = DatasetVisibility::OrgPrivate,
      .partitions = {PartitionMeta{.key = "2026-07-21/p1",
                                   .s3_uri = "file:///data/s3/public-listings/x.ndjson",
                                   .row_count = 3,
                                   .min_ts = "2026-07-21T10:00:00Z",
                                   .max_ts = "2026-07-21T11:30:00Z",
                                   .content_hash = "abc"},
                     PartitionMeta{.key = "unknown/p2",
                                   .s3_uri = "s3://bucket/y.ndjson",
                                   .row_count = 18446744073709551615u,
                                   .min_ts = std::nullopt,
                                   .max_ts = std::nullopt,
                                   .content_hash = "def"}},
      .schema = nlohmann::json::parse(R"({"z": [1.5, 2.0], "a": {"y": null, "b": "\u00e9"}})"),
  };
}

// The exact text expected for `sample_document`, with no newline at the end. Absent timestamps are
// left out rather than written as null, schema keys come out sorted, 2.0 keeps its fraction, and
// the escaped letter is written as plain UTF-8. Changing any byte also changes the content hash
// used in the remote tests.
constexpr std::string_view sample_text = R"({
  "dataset_id": "a/b/c",
  "schema_version": "1",
  "visibility": "org-private",
  "partitions": [
    {
      "key": "2026-07-21/p1",
      "s3_uri": "file:///data/s3/public-listings/x.ndjson",
      "row_count": 3,
      "min_ts": "2026-07-21T10:00:00Z",
      "max_ts": "2026-07-21T11:30:00Z",
      "content_hash": "abc"
    },
    {
      "key": "unknown/p2",
      "s3_uri": "s3://bucket/y.ndjson",
      "row_count": 18446744073709551615,
      "content_hash": "def"
    }
  ],
  "schema": {
    "a": {
      "b": "é",
      "y": null
    },
    "z": [
      1.5,
      2.0
    ]
  }
})";

// `dir` must be declared before `catalog`, whose initializer uses it. The catalog folder itself is
// not created here, which lets tests check that an operation wrote nothing.
struct Catalog : ::testing::Test {
  TempDir dir;
  DatasetCatalog catalog{dir / "catalog"};
};

TEST_F(Catalog, PutWritesTheGoldenDocumentAndGetReadsItBack) {
  catalog.put(sample_document()).value();
  EXPECT_EQ(catalog.path_for("a/b/c"), dir / "catalog" / "a__b__c.json");
  EXPECT_EQ(read(dir / "catalog" / "a__b__c.json"), sample_text);
  // The round trip shows that the largest row count survives without passing through a
  // floating-point number, and that omitted timestamps come back as absent.
  EXPECT_EQ(catalog.get("a/b/c").value(), sample_document());
}

// Each "/" becomes two underscores, also at the ends, and dots stay, so every id maps to one file
// name without folders.
TEST_F(Catalog, SafeIds) {
  EXPECT_EQ(catalog_safe_id("analytics.workflow_runs.v1"), "analytics.workflow_runs.v1");
  EXPECT_EQ(catalog_safe_id("a/b/c"), "a__b__c");
  EXPECT_EQ(catalog_safe_id("/x/"), "__x__");
}

// A missing dataset is an error for `get`, while `get_or_create` builds an empty document from its
// arguments.
TEST_F(Catalog, MissingDatasetAndGetOrCreate) {
  EXPECT_EQ(catalog.get("a/b").error().to_string(), "dataset not found: a/b");
  auto created = catalog.get_or_create("a/b", "7", DatasetVisibility::PublicRead).value();
  EXPECT_EQ(created, (DatasetDocument{.dataset_id = "a/b",
                                      .schema_version = "7",
                                      .visibility = DatasetVisibility::PublicRead,
                                      .partitions = {},
                                      .schema = std::nullopt}));
  // The new document exists only in memory: nothing reaches the disk until the caller puts it.
  EXPECT_FALSE(fs::exists(dir / "catalog"));

  catalog.put(sample_document()).value();
  // A stored document wins over the arguments, so version "2" and the public visibility are
  // ignored.
  EXPECT_EQ(catalog.get_or_create("a/b/c", "2", DatasetVisibility::PublicRead).value(), sample_document());
}

// Reading accepts several loose forms, and putting the result back writes the one normal form.
// Unknown keys and null optional members disappear, and a missing partition list becomes an empty
// one.
TEST_F(Catalog, LenientReadingAndNormalisedWriting) {
  struct Case {
    const char* text;
    const char* written;
  };
  // In the array form the members are identified by position: id, version, visibility, partitions,
  // schema. Only the last two may be left off, so three elements are enough here, while two are
  // refused in `ReaderErrors`.
  const Case cases[] = {
      // no partitions, null schema, unknown keys (also repeated)
      {R"({"visibility":"public-read","extra":1,"schema_version":"1","dataset_id":"d","schema":null,"extra":2})",
       "{\n  \"dataset_id\": \"d\",\n  \"schema_version\": \"1\",\n  \"visibility\": \"public-read\",\n"
       "  \"partitions\": []\n}"},
      // null optional timestamps, the array form
      {R"(["d","1","org-private",[{"key":"k","s3_uri":"u","row_count":0,"min_ts":null,"content_hash":"h"}]])",
       "{\n  \"dataset_id\": \"d\",\n  \"schema_version\": \"1\",\n  \"visibility\": \"org-private\",\n"
       "  \"partitions\": [\n    {\n      \"key\": \"k\",\n      \"s3_uri\": \"u\",\n      \"row_count\": "
       "0,\n"
       "      \"content_hash\": \"h\"\n    }\n  ]\n}"},
      // the array form without the trailing members that have defaults; a one-key variant object
      {R"(["d","1",{"public-read":null}])",
       "{\n  \"dataset_id\": \"d\",\n  \"schema_version\": \"1\",\n  \"visibility\": \"public-read\",\n"
       "  \"partitions\": []\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The file is written directly, bypassing the catalog, so that the reader meets text the
    // writer would never produce.
    write(dir / "catalog" / "d.json", c.text);
    auto document = catalog.get("d").value();
    catalog.put(document).value();
    EXPECT_EQ(read(dir / "catalog" / "d.json"), c.written);
  }
}

// Fixes the wording of each reading error as well as the refusal itself, so a change of JSON
// library or reader must keep these messages.
TEST_F(Catalog, ReaderErrors) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The required members without their braces, so that a case can add one more member before
  // closing the object.
  const std::string head = R"("dataset_id":"d","schema_version":"1","visibility":"org-private")";
  const std::string partition = R"("key":"k","s3_uri":"u","row_count":1,"content_hash":"h")";
  // Known fields are strict where unknown ones are not: a repeated known field is refused, a null
  // partition list is not the same as a missing one, and a row count must be a non-negative
  // integer, so both -1 and 1.0 fail. An empty expected error marks malformed JSON, whose message
  // comes from the parser.
  const Case cases[] = {
      {R"({"schema_version":"1","visibility":"org-private"})", "json: missing field `dataset_id`"},
      {R"({"dataset_id":"d","visibility":"org-private"})", "json: missing field `schema_version`"},
      {R"({"dataset_id":"d","schema_version":"1"})", "json: missing field `visibility`"},
      {"{" + head + R"(,"dataset_id":"e"})", "json: duplicate field `dataset_id`"},
      {"{" + head + R"(,"partitions":[{)" + partition + R"(,"row_count":2}]})",
       "json: duplicate field `row_count`"},
      {R"({"dataset_id":"d","schema_version":"1","visibility":"public"})",
       "json: unknown variant `public`, expected `public-read` or `org-private`"},
      {"{" + head + R"(,"partitions":null})", "json: invalid type: null, expected a sequence"},
      {"{" + head + R"(,"partitions":[{"key":"k","s3_uri":"u","row_count":1}]})",
       "json: missing field `content_hash`"},
      {"{" + head + R"(,"partitions":[{"key":"k","s3_uri":"u","row_count":-1,"content_hash":"h"}]})",
       "json: invalid value: integer `-1`, expected u64"},
      {"{" + head + R"(,"partitions":[{"key":"k","s3_uri":"u","row_count":1.0,"content_hash":"h"}]})",
       "json: invalid type: floating point `1.0`, expected u64"},
      {"{" + head + R"(,"partitions":[7]})",
       "json: invalid type: integer `7`, expected struct PartitionMeta"},
      {"5", "json: invalid type: integer `5`, expected struct DatasetDocument"},
      {R"(["d","1"])", "json: invalid length 2, expected struct DatasetDocument with 5 elements"},
      {R"(["d","1","org-private",[],null,5])", "json: invalid length 6, expected fewer elements in array"},
      {"{" + head + "} x", ""},
      {"\xff", "io: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(dir / "catalog" / "d.json", c.text);
    auto read_back = catalog.get("d");
    // Must stop the test here, because calling error() on a result that holds a value is
    // undefined.
    ASSERT_FALSE(read_back);
    if (c.error.empty()) {
      EXPECT_TRUE(read_back.error().is<CatalogError::Json>()) << read_back.error().to_string();
      // For malformed text only the position is checked, not the parser's own wording.
      EXPECT_NE(read_back.error().to_string().find("line 1 column"), std::string::npos);
    } else {
      EXPECT_EQ(read_back.error().to_string(), c.error);
    }
    // A failed read must leave the file as it was, so that its content can still be examined or
    // repaired.
    EXPECT_EQ(read(dir / "catalog" / "d.json"), c.text);
  }
}

// Pairs the local catalog with a filesystem store in the same temporary folder. `shared` is made
// from `catalog`, so the two use the same local files, but only `shared` has the remote.
struct RemoteCatalog : Catalog {
  std::shared_ptr<FsObjectStore> remote = std::make_shared<FsObjectStore>(dir / "s3", "bucket");
  DatasetCatalog shared = catalog.with_remote(remote);
  // Spells out the store's layout by hand instead of asking the store, so a change in where
  // objects land makes the tests fail.
  fs::path object(std::string_view key) const { return dir / "s3" / "bucket" / key; }
};

TEST_F(RemoteCatalog, PutWritesHistoryCopyThenLatest) {
  shared.put(sample_document()).value();
  // The history copy is named by the hash of the exact serialized text, so equal documents share
  // one copy.
  std::string hash = content_hash(sample_text);
  EXPECT_EQ(read(object("catalog/a__b__c/latest.json")), sample_text);
  EXPECT_EQ(read(object("catalog/a__b__c/by-hash/" + hash + ".json")), sample_text);
  // `with_remote` returned a new catalog and left the original without a remote.
  EXPECT_FALSE(catalog.remote());

  // Unchanged again: the history copy stays as it is, the current document is rewritten.
  auto history_time = age(object("catalog/a__b__c/by-hash/" + hash + ".json"));
  auto latest_time = age(object("catalog/a__b__c/latest.json"));
  shared.put(sample_document()).value();
  // An equal immutable object is accepted without writing, so the timestamp stays. The latest
  // document goes through a replacing write, which produces a new one even for equal bytes.
  EXPECT_EQ(fs::last_write_time(object("catalog/a__b__c/by-hash/" + hash + ".json")), history_time);
  EXPECT_NE(fs::last_write_time(object("catalog/a__b__c/latest.json")), latest_time);
}

// The order of a put is local file, history copy, latest document. When the history copy fails,
// the local file is already written but the latest document must not be, or it would name a
// version with no history.
TEST_F(Catalog, FailedHistoryCopyLeavesLatestUnwritten) {
  auto remote = std::make_shared<MemoryStore>();
  std::string hash = content_hash(sample_text);
  // Failures are keyed by operation and object key, so only this one write is made to fail.
  remote->failures.emplace("put_immutable:catalog/a__b__c/by-hash/" + hash + ".json",
                           ObjectStoreError::S3{"dispatch failure"});
  auto put = catalog.with_remote(remote).put(sample_document());
  // Each layer adds its prefix: "store: " from the catalog error and "s3: " from the store error.
  EXPECT_EQ(put.error().to_string(), "store: s3: dispatch failure");
  EXPECT_EQ(read(dir / "catalog" / "a__b__c.json"), sample_text);
  EXPECT_TRUE(remote->objects.empty());
}

// The requested id only selects the remote object. The local file is named after the id inside the
// document, so asking for "asked" produces other__id.json and no asked.json.
TEST_F(RemoteCatalog, PullWritesTheRemoteDocumentReserialisedUnderItsOwnId) {
  write(object("catalog/asked/latest.json"),
        R"({"visibility":"public-read","extra":true,"dataset_id":"other/id","schema_version":"3"})");
  auto pulled = shared.pull_remote("asked").value();
  ASSERT_TRUE(pulled);
  EXPECT_EQ(pulled->dataset_id, "other/id");
  EXPECT_EQ(
      read(dir / "catalog" / "other__id.json"),
      "{\n  \"dataset_id\": \"other/id\",\n  \"schema_version\": \"3\",\n  \"visibility\": \"public-read\",\n"
      "  \"partitions\": []\n}");
  EXPECT_FALSE(fs::exists(dir / "catalog" / "asked.json"));
}

// Neither a missing nor an unreadable remote document may replace the local file. The local text
// is deliberately invalid JSON, which also shows that a pull does not need to read it.
TEST_F(RemoteCatalog, PullWithoutRemoteDocumentKeepsTheLocalFile) {
  write(dir / "catalog" / "d.json", "not json");
  EXPECT_EQ(shared.pull_remote("d").value(), std::nullopt);
  EXPECT_EQ(read(dir / "catalog" / "d.json"), "not json");

  // Now the remote object exists but is incomplete, so the pull fails instead of reporting nothing
  // found.
  write(object("catalog/d/latest.json"), R"({"dataset_id":"d"})");
  EXPECT_EQ(shared.pull_remote("d").error().to_string(), "json: missing field `schema_version`");
  EXPECT_EQ(read(dir / "catalog" / "d.json"), "not json");
}

// Without a remote, pulling succeeds and does nothing, not even creating the folder.
TEST_F(Catalog, PullKnownOrderAndFirstErrorStops) {
  EXPECT_TRUE(catalog.pull_known());
  EXPECT_EQ(catalog.pull_remote("x").value(), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "catalog"));

  auto remote = std::make_shared<MemoryStore>();
  auto shared = catalog.with_remote(remote);
  // The store is empty, yet the pull succeeds: a missing remote document is not an error, and the
  // second dataset is still requested.
  EXPECT_TRUE(shared.pull_known());
  EXPECT_EQ(remote->calls, (std::vector<std::string>{"get:catalog/marketplace.listings.v1/latest.json",
                                                     "get:catalog/analytics.workflow_runs.v1/latest.json"}));

  // The recorded calls are cleared so that the next comparison sees only the failing pull.
  remote->calls.clear();
  remote->failures.emplace("get:catalog/marketplace.listings.v1/latest.json",
                           ObjectStoreError::Io{platform::fs::Error::from_errno(EACCES)});
  EXPECT_EQ(shared.pull_known().error().to_string(), "store: io: Permission denied (os error 13)");
  // A real store error, unlike a missing document, ends the pull at the first dataset, so the
  // second is never requested.
  EXPECT_EQ(remote->calls, std::vector<std::string>{"get:catalog/marketplace.listings.v1/latest.json"});
}

// An empty id or one made only of dots as listed here would not name a proper entry, so it must be
// refused both when putting and when a pulled document carries it.
TEST_F(Catalog, IdsThatCannotNameAnEntryAreRefusedBeforeAnyWrite) {
  auto remote = std::make_shared<MemoryStore>();
  auto shared = catalog.with_remote(remote);
  for (const char* id : {"", ".", ".."}) {
    SCOPED_TRACE(id);
    DatasetDocument document = sample_document();
    document.dataset_id = id;
    EXPECT_EQ(shared.put(document).error().to_string(),
              "io: invalid dataset id \"" + std::string(id) + "\": it cannot name a catalog entry");
    // A remote document naming such an id is not copied either.
    remote->objects["catalog/x/latest.json"] = write_dataset_document(document);
    // The requested id "x" is valid; the refusal comes from the id inside the downloaded document,
    // checked before the local copy is written.
    EXPECT_TRUE(shared.pull_remote("x").error().to_string().starts_with("io: invalid dataset id"));
    remote->objects.clear();
  }
  // Checked after all the ids, this shows that neither the puts nor the pulls got as far as
  // creating the folder.
  EXPECT_FALSE(fs::exists(dir / "catalog"));
  // Only the three pulls reached the remote; no put did.
  EXPECT_EQ(remote->calls, std::vector<std::string>(3, "get:catalog/x/latest.json"));
}

TEST_F(Catalog, LocalFolderThatCannotBeCreated) {
  // A regular file takes the place of the catalog folder, so creating the folder fails with
  // EEXIST, which is 17 on Linux.
  write(dir / "catalog", "a file");
  auto put = catalog.put(sample_document());
  EXPECT_EQ(put.error().to_string(), "io: File exists (os error 17)");
}

}  // namespace
