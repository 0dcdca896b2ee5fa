/*
 * Tests publishing workflow runs: rows become one NDJSON batch in the object store, and a
 * partition describing that batch is added to the dataset's catalog document. A fixture gives each
 * test a fresh filesystem store, catalog and publisher in a temporary folder, so results can be
 * checked both through the catalog and as bytes on disk. Further cases cover the text of a row
 * line, the choice of day folder, and what remains on disk when a step fails.
 */
#include "dataset_publish/publish.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;

// The exact bytes of the stored batch: one object per line, with a newline after the last one too.
// Runs 2 and 3 have no completed_ts key at all instead of a null. Changing the field order or
// spacing changes the content hash checked below.
constexpr std::string_view fixture_batch =
    R"({"run_id":"fixture-run-1","definition_id":"@varirev/economic-intent@1.0.0","definition_version":1,)"
    R"("started_ts":"2026-07-21T10:00:00Z","completed_ts":"2026-07-21T10:05:00Z","status":"completed",)"
    R"("form_box_id":"basics","form_status":"completed"})"
    "\n"
    R"({"run_id":"fixture-run-2","definition_id":"@varirev/economic-intent@1.0.0","definition_version":1,)"
    R"("started_ts":"2026-07-21T11:00:00Z","status":"running","form_box_id":"basics","form_status":"active"})"
    "\n"
    R"({"run_id":"fixture-run-3","definition_id":"@varirev/economic-intent@1.0.0","definition_version":1,)"
    R"("started_ts":"2026-07-21T11:30:00Z","status":"running","form_box_id":"basics","form_status":"active"})"
    "\n";

struct Publishing : ::testing::Test {
  // Members are built in this order and destroyed in reverse: the store and catalog need the
  // folder's path, and the publisher needs both of them.
  TempDir dir;
  std::shared_ptr<FsObjectStore> store = std::make_shared<FsObjectStore>(dir / "s3", "public-listings");
  DatasetCatalog catalog{dir / "catalog"};
  Publisher publisher{catalog, store};
  fs::path bucket() const { return dir / "s3" / "public-listings"; }
};

TEST_F(Publishing, FixtureRunsBecomeOneBatchAndOnePartition) {
  auto put = publisher.publish_workflow_runs(fixture_workflow_runs()).value();
  EXPECT_EQ(put.size, 643u);
  EXPECT_EQ(put.content_hash, "2895525adb57c6e161c300f3b4e21493238fecb506623bacc2ce65283d3c117e");
  std::smatch match;
  // The file name is a random (version 4) UUID. Its capture is reused below, because the partition
  // key is the object key without the dataset prefix and the .ndjson ending.
  const std::regex key_form(
      "analytics\\.workflow_runs\\.v1/2026-07-21/([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
      "[0-9a-f]{12})\\.ndjson");
  ASSERT_TRUE(std::regex_match(put.key, match, key_form)) << put.key;
  EXPECT_EQ(read(bucket() / put.key), fixture_batch);
  EXPECT_EQ(put.uri, "file://" + (bucket() / put.key).string());

  auto document = catalog.get("analytics.workflow_runs.v1").value();
  EXPECT_EQ(document.schema_version, "1");
  EXPECT_EQ(document.visibility, DatasetVisibility::OrgPrivate);
  EXPECT_EQ(document.schema, std::nullopt);
  ASSERT_EQ(document.partitions.size(), 1u);
  // The time range comes from started_ts: run 1 gives the minimum and run 3 the maximum.
  EXPECT_EQ(document.partitions[0], (PartitionMeta{.key = "2026-07-21/" + match[1].str(),
                                                   .s3_uri = put.uri,
                                                   .row_count = 3,
                                                   .min_ts = "2026-07-21T10:00:00Z",
                                                   .max_ts = "2026-07-21T11:30:00Z",
                                                   .content_hash = put.content_hash}));
}

TEST_F(Publishing, SameRowsTwiceMakeTwoBatches) {
  auto first = publisher.publish_workflow_runs(fixture_workflow_runs()).value();
  auto second = publisher.publish_workflow_runs(fixture_workflow_runs()).value();
  // Equal rows give equal bytes and hashes, but each publish draws a new id. Publishing again
  // therefore adds a partition at the end instead of replacing or skipping one.
  EXPECT_NE(first.key, second.key);
  auto partitions = catalog.get("analytics.workflow_runs.v1").value().partitions;
  ASSERT_EQ(partitions.size(), 2u);
  EXPECT_EQ(partitions[0].content_hash, partitions[1].content_hash);
  EXPECT_EQ(partitions[1].s3_uri, second.uri);
}

TEST_F(Publishing, RowLinesLeaveAbsentOptionalsOutAndEscapeOnlyWhatJsonNeeds) {
  auto row = run_row("r\"1", "2026-07-21T10:00:00Z", std::nullopt, std::nullopt, "d\\é\n\x01");
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal, so
  // the minimum cannot be spelled directly.
  row.definition_version = -9223372036854775807 - 1;
  std::string line;
  // The quote, backslash, newline and control byte 1 are escaped, while é passes through as UTF-8.
  // The three absent optionals leave no key behind.
  append_row_line(line, row).value();
  EXPECT_EQ(line,
            "{\"run_id\":\"r\\\"1\",\"definition_id\":\"d\\\\é\\n\\u0001\","
            "\"definition_version\":-9223372036854775808,\"started_ts\":\"2026-07-21T10:00:00Z\","
            "\"status\":\"running\"}\n");
  // The byte FF cannot occur in UTF-8. As status ends this row's line, the refusal may come after
  // earlier fields were appended, and those must be taken back.
  row.status = "\xff";
  EXPECT_FALSE(append_row_line(line, row));
  EXPECT_EQ(line.back(), '\n');  // nothing of the refused row is left behind
}

TEST(DayFolder, FirstTenBytesWhenWholeCharacters) {
  // The cut is made by bytes. Nine bytes are too few, and an é in bytes 10 and 11 would be split,
  // so both give "unknown"; an é in bytes 9 and 10 just fits. A stray continuation byte after ten
  // complete ones does no harm to the result.
  const std::pair<std::string, std::string> cases[] = {
      {"2026-07-21T10:00:00Z", "2026-07-21"},
      {"2026-07-21", "2026-07-21"},
      {"2026-07-2", "unknown"},
      {"", "unknown"},
      {"2026-07-2\xC3\xA9xyz", "unknown"},  // the tenth byte starts a two-byte character
      {"2026-07-\xC3\xA9xyz", "2026-07-\xC3\xA9"},
      {"2026-07-21\x80", "2026-07-21"},
  };
  for (const auto& [started, day] : cases) EXPECT_EQ(day_folder(started), day) << started;
}

TEST_F(Publishing, FirstRowDecidesTheDayAndTimestampsSpanAllRows) {
  // Row b is the earliest but row a, being first, names the folder. Row c is a prefix of row a's
  // timestamp and so sorts before it as text, which leaves the longer form as the maximum.
  std::vector<AnalyticsWorkflowRunRow> rows = {run_row("a", "2026-07-22T00:00:00Z", "f", "active"),
                                               run_row("b", "2026-07-20T23:00:00Z", "f", "active"),
                                               run_row("c", "2026-07-22", "f", "active")};
  auto put = publisher.publish_workflow_runs(rows).value();
  EXPECT_TRUE(put.key.starts_with("analytics.workflow_runs.v1/2026-07-22/"));
  auto partition = catalog.get("analytics.workflow_runs.v1").value().partitions.at(0);
  EXPECT_EQ(partition.min_ts, "2026-07-20T23:00:00Z");
  EXPECT_EQ(partition.max_ts, "2026-07-22T00:00:00Z");

  // Five bytes are too few for a day, so the batch goes to the "unknown" folder instead of being
  // refused.
  rows[0].started_ts = "short";
  EXPECT_TRUE(
      publisher.publish_workflow_runs(rows).value().key.starts_with("analytics.workflow_runs.v1/unknown/"));
}

TEST_F(Publishing, ExistingDocumentKeepsItsSettingsAndPartitions) {
  catalog
      .put(DatasetDocument{.dataset_id = "analytics.workflow_runs.v1",
                           .schema_version = "2",
                           .visibility = DatasetVisibility::PublicRead,
                           .partitions = {PartitionMeta{.key = "old",
                                                        .s3_uri = "s3://b/old",
                                                        .row_count = 1,
                                                        .min_ts = std::nullopt,
                                                        .max_ts = std::nullopt,
                                                        .content_hash = "h"}},
                           .schema = nlohmann::json{{"k", 1}}})
      .value();
  // Version "1" and org-private visibility are what a newly created document gets, as the first
  // test shows. Here the stored settings must survive, with the new partition placed after the old
  // one.
  publisher.publish_workflow_runs(fixture_workflow_runs()).value();
  auto document = catalog.get("analytics.workflow_runs.v1").value();
  EXPECT_EQ(document.schema_version, "2");
  EXPECT_EQ(document.visibility, DatasetVisibility::PublicRead);
  EXPECT_EQ(document.schema, (nlohmann::json{{"k", 1}}));
  ASSERT_EQ(document.partitions.size(), 2u);
  EXPECT_EQ(document.partitions[0].key, "old");
}

TEST_F(Publishing, FailuresAndWhatStays) {
  // An empty batch has no first row to take a day from, and it is refused before anything is
  // written.
  EXPECT_EQ(publisher.publish_workflow_runs({}).error().to_string(), "no workflow run rows");
  EXPECT_TRUE(files_below(dir.path()).empty());

  // A day folder taken from the row may not lead the key out of the bucket.
  auto escaping = publisher.publish_workflow_runs(std::vector{run_row("r", "../../../x", "f", "active")});
  // "../../../x" is exactly ten bytes, so day_folder would return it whole and the key would climb
  // out of the bucket. The store's key check is what refuses it.
  EXPECT_TRUE(escaping.error().to_string().starts_with("store: invalid object key "))
      << escaping.error().to_string();
  EXPECT_TRUE(files_below(dir.path()).empty());

  auto invalid_text =
      publisher.publish_workflow_runs(std::vector{run_row("\xfe", "2026-07-21", "f", "active")});
  // The rows are turned into text before the store is touched, so a bad row leaves no batch
  // behind.
  EXPECT_EQ(invalid_text.error().to_string(), "json: invalid UTF-8 in `run_id`");
  EXPECT_TRUE(files_below(dir.path()).empty());

  // A catalog document that cannot be parsed fails the publish after the batch was stored. The
  // broken text must stay as it is, since overwriting it would lose whatever partitions it listed.
  write(dir / "catalog" / "analytics.workflow_runs.v1.json", "{");
  auto unreadable = publisher.publish_workflow_runs(fixture_workflow_runs());
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().to_string().starts_with("catalog: json: "))
      << unreadable.error().to_string();
  EXPECT_EQ(files_below(bucket()).size(), 1u);  // the batch stays, registered nowhere
  EXPECT_EQ(read(dir / "catalog" / "analytics.workflow_runs.v1.json"), "{");
}

}  // namespace
