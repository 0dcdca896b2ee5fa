/*
 * Checks the counting of workflow runs by form box and status against real files in temporary
 * directories. Rows go through Publisher into a filesystem store and a catalog; AnalyticsQuery
 * finds the partitions through the catalog, has the database read their files, and counts the
 * latest row of each run. Where a test needs a partition that the publisher would not write, it
 * puts a catalog entry in by hand. The last tests take materialize_partition, DuckdbSession and
 * view_sql alone, with no catalog. Many expectations are whole error or statement texts, so a
 * change to the wording or to the SQL must be made here too.
 */
#include "dataset_publish/query.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;
using Counts = std::map<std::string, std::uint64_t>;
using Batch = std::vector<AnalyticsWorkflowRunRow>;

// Matched as exact text: the scenarios below leave out rows whose id differs only in its last
// digit or in letter case.
constexpr std::string_view intent = "@varirev/economic-intent@1.0.0";

// The member order matters: the store and the catalog are built from paths below dir, so dir must
// be declared first, and being destroyed last it also outlives them.
struct Query : ::testing::Test {
  TempDir dir;
  std::shared_ptr<FsObjectStore> store = std::make_shared<FsObjectStore>(dir / "s3", "public-listings");
  DatasetCatalog catalog{dir / "catalog"};

  // The Publisher is made for one call. What adds up from call to call lies in the catalog and the
  // store, so several calls leave several partitions for one query to read.
  void publish(const Batch& rows) { Publisher{catalog, store}.publish_workflow_runs(rows).value(); }
  // Makes a new query at each call, so a test can change the catalog and ask again. The result is
  // returned unopened, for the caller to take its value or its error.
  auto stats(std::string_view definition = intent) {
    return AnalyticsQuery{catalog, *store}.form_box_stats(definition);
  }
  // Appends an entry to the dataset's document by reading it, changing it and putting it back. No
  // file is created or looked at, so the URI may name something absent or unreadable, and the row
  // count of 1 is only a filler.
  void register_partition(std::string uri, std::string hash = "") {
    auto document =
        catalog.get_or_create(workflow_runs_dataset_id, "1", DatasetVisibility::OrgPrivate).value();
    document.partitions.push_back(PartitionMeta{.key = "k",
                                                .s3_uri = std::move(uri),
                                                .row_count = 1,
                                                .min_ts = std::nullopt,
                                                .max_ts = std::nullopt,
                                                .content_hash = std::move(hash)});
    catalog.put(document).value();
  }
};

TEST_F(Query, FixtureRuns) {
  // The S3 plane test counts these same fixture rows and expects the same numbers, so a change to
  // the fixture changes both tests.
  publish(fixture_workflow_runs());
  EXPECT_EQ(stats().value(),
            (std::vector<FormBoxStats>{{"basics", Counts{{"active", 2}, {"completed", 1}}}}));
}

TEST_F(Query, LatestRowOfEachRunAtEachFormBox) {
  struct Scenario {
    const char* name;
    // Each inner batch is published by itself and becomes its own partition: rows in one batch
    // test the ranking within a file, rows in separate batches the ranking across files.
    std::vector<Batch> batches;
    // Compared as a vector, so the order of the form boxes is part of what is checked.
    std::vector<FormBoxStats> expected;
  };
  // Where started_ts compares as text, r1 has 10:00 in one file and 09:00 in the other. Were the
  // first file's column read as timestamps and cast back, its text would hold a space where the
  // row has a T; a space sorts below T, so 10:00 would lose and r1 would count as active. In the
  // same way, an id read as a UUID would come back in lower case. For byte order, B is 0x42, a is
  // 0x61, b is 0x62 and the accented letter starts with 0xC3.
  const Scenario scenarios[] = {
      {"newer row wins",
       {{run_row("r1", "2026-07-21T10:00:00Z", "a", "completed"),
         run_row("r1", "2026-07-21T11:00:00Z", "a", "active"),
         run_row("r2", "2026-07-21T09:00:00Z", "a", "completed")}},
       {{"a", Counts{{"active", 1}, {"completed", 1}}}}},
      {"rows without a status are filtered before ranking",
       {{run_row("r1", "2026-07-21T10:00:00Z", "a", "waiting"),
         run_row("r1", "2026-07-21T11:00:00Z", "a", std::nullopt)}},
       {{"a", Counts{{"waiting", 1}}}}},
      {"statuses fold to lower case",
       {{run_row("r1", "2026-07-21T10:00:00Z", "a", "Completed"),
         run_row("r2", "2026-07-21T10:00:00Z", "a", "completed"),
         run_row("r3", "2026-07-21T10:00:00Z", "a", "COMPLETED")}},
       {{"a", Counts{{"completed", 3}}}}},
      {"empty or missing FormBox ids and other definitions are not counted",
       {{run_row("r1", "2026-07-21T10:00:00Z", "", "active"),
         run_row("r2", "2026-07-21T10:00:00Z", std::nullopt, "active"),
         run_row("r3", "2026-07-21T10:00:00Z", "a", "active", "@varirev/economic-intent@1.0.1"),
         run_row("r4", "2026-07-21T10:00:00Z", "a", "active", "@VARIREV/economic-intent@1.0.0"),
         run_row("r5", "2026-07-21T10:00:00Z", "b", "active")}},
       {{"b", Counts{{"active", 1}}}}},
      {"the greater started_ts decides across partitions",
       {{run_row("r1", "2026-07-21T12:00:00Z", "a", "completed")},
        {run_row("r1", "2026-07-21T11:00:00Z", "a", "active")},
        {run_row("r2", "2026-07-21T08:00:00Z", "a", "active")},
        {run_row("r2", "2026-07-21T09:00:00Z", "a", "waiting")}},
       {{"a", Counts{{"completed", 1}, {"waiting", 1}}}}},
      {"started_ts compares as the row's text also when one file's values all parse as timestamps",
       {{run_row("r1", "2026-07-21T10:00:00Z", "a", "completed")},
        {run_row("r1", "2026-07-21T09:00:00Z", "a", "active"), run_row("r2", "not a time", "a", "waiting")}},
       {{"a", Counts{{"completed", 1}, {"waiting", 1}}}}},
      {"ids that look like other types are taken unchanged",
       {{run_row("r1", "2026-07-21T10:00:00Z", "2026-07-21T10:00:00Z", "active")},
        {run_row("r2", "2026-07-21T10:00:00Z", "0E5F1C52-1B8C-4A8E-9A4C-0B4A3C0F3D1A", "active")}},
       {{"0E5F1C52-1B8C-4A8E-9A4C-0B4A3C0F3D1A", Counts{{"active", 1}}},
        {"2026-07-21T10:00:00Z", Counts{{"active", 1}}}}},
      {"a column that the first file lacks is read from the others",
       {{run_row("r1", "2026-07-21T10:00:00Z", std::nullopt, std::nullopt)},
        {run_row("r2", "2026-07-21T10:00:00Z", "a", "active")}},
       {{"a", Counts{{"active", 1}}}}},
      {"a run counts once at each FormBox",
       {{run_row("r1", "2026-07-21T10:00:00Z", "a", "completed"),
         run_row("r1", "2026-07-21T10:30:00Z", "b", "active")}},
       {{"a", Counts{{"completed", 1}}}, {"b", Counts{{"active", 1}}}}},
      {"byte order of FormBox ids and statuses",
       {{run_row("r1", "2026-07-21T10:00:00Z", "b", "z"), run_row("r2", "2026-07-21T10:00:00Z", "b", "a"),
         run_row("r3", "2026-07-21T10:00:00Z", "B", "x"),
         run_row("r4", "2026-07-21T10:00:00Z", "\xC3\xA9", "x"),
         run_row("r5", "2026-07-21T10:00:00Z", "a", "x")}},
       {{"B", Counts{{"x", 1}}},
        {"a", Counts{{"x", 1}}},
        {"b", Counts{{"a", 1}, {"z", 1}}},
        {"\xC3\xA9", Counts{{"x", 1}}}}},
      {"no matching rows", {{run_row("r1", "2026-07-21T10:00:00Z", "a", "active", "other")}}, {}},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // The scenarios reuse run ids such as r1, so each needs its own store and catalog; rows left
    // from an earlier scenario would join its ranking.
    TempDir fresh;
    auto fresh_store = std::make_shared<FsObjectStore>(fresh / "s3", "b");
    DatasetCatalog fresh_catalog(fresh / "catalog");
    for (const auto& batch : scenario.batches)
      Publisher{fresh_catalog, fresh_store}.publish_workflow_runs(batch).value();
    AnalyticsQuery query{fresh_catalog, *fresh_store};
    EXPECT_EQ(query.form_box_stats(intent).value(), scenario.expected);
  }
}

TEST_F(Query, Errors) {
  // No document has been put yet, so the failure comes from the catalog lookup, before any
  // partition is considered.
  EXPECT_EQ(stats().error().to_string(), "catalog: dataset not found: analytics.workflow_runs.v1");

  // A document that exists but lists no partitions gives a different error from a missing
  // document.
  catalog.put(catalog.get_or_create(workflow_runs_dataset_id, "1", DatasetVisibility::OrgPrivate).value())
      .value();
  EXPECT_EQ(stats().error().to_string(), "no local analytics partitions (catalog empty or remote-only)");
  // Neither URI has a form that can be turned into a local path. Such entries are passed over
  // rather than reported, so two of them still count as no partitions.
  register_partition("https://host/x.ndjson");
  register_partition("s3:/");
  EXPECT_EQ(stats().error().to_string(), "no local analytics partitions (catalog empty or remote-only)");

  // A well-formed s3 URI whose object is absent is an error, not an entry to pass over: one such
  // partition fails the whole query, even with the two skipped ones still listed before it.
  register_partition("s3://public-listings/missing.ndjson");
  EXPECT_EQ(stats().error().to_string(), "store: object not found: missing.ndjson");
}

TEST_F(Query, DatabaseErrors) {
  write(dir / "bad.ndjson", "{not json\n");
  const std::pair<std::string, std::string> cases[] = {
      {"file://", "duckdb: a partition has an empty file path"},
      {"file://" + (dir / "absent.ndjson").string(), "duckdb: "},
      {"file://" + (dir / "bad.ndjson").string(), "duckdb: "},
      {"file://" + dir.path().string(), "duckdb: "},
  };
  for (const auto& [uri, error] : cases) {
    SCOPED_TRACE(uri);
    // Drops the document so that the case's partition is the only one; entries left from earlier
    // cases could fail first and hide it. On the first pass there is no document, and remove then
    // does nothing.
    fs::remove(catalog.path_for(workflow_runs_dataset_id));
    register_partition(uri);
    auto failed = stats();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is<QueryError::Duckdb>());
    EXPECT_TRUE(failed.error().to_string().starts_with(error)) << failed.error().to_string();
  }
}

// The database's own texts for a file that cannot be read, first among the partitions or behind a
// readable one. A failure while the statement is bound also quotes an excerpt of the statement after
// a blank line, cut to a width: that excerpt follows the statement and the paths' lengths, the error
// before it does not.
TEST_F(Query, DatabaseErrorTexts) {
  publish({run_row("r1", "2026-07-21T10:00:00Z", "a", "active")});
  // Taken before the loop removes the catalog document. The published file stays in the store, so
  // its URI can be registered again in each case.
  const std::string readable = catalog.get(workflow_runs_dataset_id).value().partitions.at(0).s3_uri;
  write(dir / "bad.ndjson", "{not json\n");
  const std::string absent = (dir / "absent.ndjson").string(), bad = (dir / "bad.ndjson").string();
  const std::string no_access = " - file system operations are disabled by configuration";
  // The error is given without the duckdb prefix, which the check adds. An absent file and a
  // directory give the same kind of text: the path is quoted with a pattern for JSON files below
  // it.
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {absent, "Permission Error: Cannot access file \"" + absent + "/**/*.json\"" + no_access},
      {bad, "Invalid Input Error: Malformed JSON in file \"" + bad + "\", at byte 2 in record/value 2: " +
                "unexpected character. "},
      {dir.path().string(), "Permission Error: Cannot access file \"" + dir.path().string() + "/**/*.json\"" + no_access},
  };
  for (const auto& c : cases) {
    // Registers the readable partition after or before the failing one, as the error must be the
    // same wherever the failing file stands in the list.
    for (bool first : {true, false}) {
      SCOPED_TRACE(c.file + (first ? ", first" : ", second"));
      fs::remove(catalog.path_for(workflow_runs_dataset_id));
      if (!first) register_partition(readable);
      register_partition("file://" + c.file);
      if (first) register_partition(readable);
      auto failed = stats();
      ASSERT_FALSE(failed);
      const std::string text = failed.error().to_string();
      // When the text has no excerpt, find gives npos and the substr below takes the whole text,
      // so one comparison serves both kinds of error.
      const std::size_t excerpt = text.find("\n\nLINE 1: ");
      EXPECT_EQ(text.substr(0, excerpt), "duckdb: " + c.error);
    }
  }
}

// Many partitions of overlapping runs, rows at random: the counts are those of the latest row of
// each run at each FormBox, worked out here from the rows themselves.
TEST_F(Query, CountsOverManyPartitions) {
  // The fixed seed repeats the same rows on each run with a given toolchain. The standard fixes
  // the numbers of mt19937 but not how shuffle uses them, so another library may give another
  // order.
  std::mt19937 random(7);
  const char* statuses[] = {"active", "Completed", "completed", "waiting"};
  // Each row its own started_ts, in no order across the partitions: rows of one run and FormBox
  // with equal texts would rank in no set order.
  std::vector<int> stamps(1000);
  // One stamp for each of the 40 * 25 rows, 1000 to 1999. All have four digits, so their order as
  // text is their order as numbers; counting from 0 would put 10 before 9.
  std::iota(stamps.begin(), stamps.end(), 1000);
  std::shuffle(stamps.begin(), stamps.end(), random);
  // The reference answer, kept up to date as rows are drawn. Its key has both run and box, since a
  // run counts once at each box it has reached.
  std::map<std::pair<std::string, std::string>, AnalyticsWorkflowRunRow> latest;  // (run, box) -> row
  for (int p = 0; p < 40; ++p) {
    Batch batch;
    for (int r = 0; r < 25; ++r) {
      // The language does not set the order in which these arguments are evaluated, so the random
      // draws may land differently with another compiler. The expected counts come from the
      // finished row, so the test holds either way.
      auto row = run_row("r" + std::to_string(random() % 60), "2026-07-21T" + std::to_string(stamps[25 * p + r]),
                         "box-" + std::to_string(random() % 4), statuses[random() % 4]);
      // About one row in seven gets another definition. It is still published, being pushed before
      // the continue below, so the query has to filter it out itself; a later row of this kind
      // must not displace an earlier one that counts.
      if (random() % 7 == 0) row.definition_id = "@varirev/other@1.0.0";
      batch.push_back(row);
      if (row.definition_id != intent) continue;
      // try_emplace keeps a row that is already there and reports fresh as false; the next line
      // then replaces it only if the new started_ts is greater. With stamps 1500, 1200 and 1700
      // for one key, 1500 is stored, 1200 is ignored and 1700 takes its place.
      auto [at, fresh] = latest.try_emplace({row.run_id, *row.form_box_id}, row);
      if (!fresh && at->second.started_ts < row.started_ts) at->second = row;
    }
    publish(batch);
  }
  std::map<std::string, Counts> expected;
  for (const auto& [key, row] : latest) {
    std::string status = *row.form_status;
    // Folds the status as the query does, so that Completed and completed share one count. The
    // lambda takes unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(status.begin(), status.end(), status.begin(), [](unsigned char c) { return std::tolower(c); });
    ++expected[key.second][status];
  }
  auto got = stats().value();
  // Comparing the sizes first shows a form box that is missing from the result, which the loop
  // over the result alone would not notice.
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& stats : got) EXPECT_EQ(stats.counts, expected.at(stats.form_box_id)) << stats.form_box_id;
}

// A column no file has fails in the database's binder; one that only some files have is NULL in
// the others (the scenario with missing FormBox ids above).
TEST_F(Query, AColumnThatNoFileHasIsADatabaseError) {
  auto binder_error = [](std::string column, std::string candidates, std::string excerpt, int caret) {
    return "duckdb: Binder Error: Referenced column \"" + column + "\" not found in FROM clause!\n" +
           "Candidate bindings: " + candidates + "\n\nLINE 1: " + excerpt + "\n" +
           std::string(static_cast<std::size_t>(caret), ' ') + "^";
  };
  // In each case no row of the only batch has a value for the column, and the candidate list shows
  // that the file then lacks the column altogether. Where both columns are absent, the error names
  // form_box_id.
  const struct {
    const char* name;
    Batch rows;
    std::string error;
  } cases[] = {
      {"rows without FormBox and status",
       {run_row("r1", "2026-07-21T10:00:00Z", std::nullopt, std::nullopt)},
       binder_error("form_box_id", R"("definition_id", "run_id")",
                    "WITH ranked AS (SELECT cast(form_box_id AS VARCHAR) AS form_box_id, "
                    "lower(cast(form_status...",
                    36)},
      {"rows without a status",
       {run_row("r1", "2026-07-21T10:00:00Z", "a", std::nullopt)},
       binder_error("form_status", R"("form_box_id", "started_ts", "run_id")",
                    "... cast(form_box_id AS VARCHAR) AS form_box_id, lower(cast(form_status AS VARCHAR)) "
                    "AS form_status, cast(run_id AS...",
                    68)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The batch must be the only partition, as another file that has the column would supply it
    // and the query would succeed.
    TempDir fresh;
    auto fresh_store = std::make_shared<FsObjectStore>(fresh / "s3", "b");
    DatasetCatalog fresh_catalog(fresh / "catalog");
    Publisher{fresh_catalog, fresh_store}.publish_workflow_runs(c.rows).value();
    auto failed = AnalyticsQuery{fresh_catalog, *fresh_store}.form_box_stats(intent);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), c.error);
  }

  write(dir / "other-rows.ndjson", "{\"x\":1}\n");
  // The cases above used their own catalogs, so the fixture's catalog is still empty and this
  // becomes its only partition.
  register_partition("file://" + (dir / "other-rows.ndjson").string());
  auto failed = stats();
  ASSERT_FALSE(failed);
  // The row has none of the columns the query reads. The excerpt shows the failure at
  // definition_id in the WHERE clause, not at the select list, which comes earlier in the
  // statement.
  EXPECT_EQ(failed.error().to_string(),
            binder_error("definition_id", R"("x")",
                         "... cast(started_ts AS VARCHAR) DESC) AS rn FROM runs WHERE cast(definition_id AS "
                         "VARCHAR) = ? AND form_box_id IS NOT NULL...",
                         73));
}

// The reader infers types from a sample of each file; a value past it must not fail the query.
TEST_F(Query, TimestampTextBeyondTheTypeSample) {
  // The copies are one row of one run, so they count as a single active run however the ties among
  // them are ranked. The odd started_ts comes after all 20,480 of them, where a type guessed from
  // the first rows would no longer fit.
  Batch rows(20'480, run_row("r1", "2026-07-21T10:00:00Z", "a", "active"));
  rows.push_back(run_row("r2", "not a time", "a", "waiting"));
  publish(rows);
  EXPECT_EQ(stats().value(), (std::vector<FormBoxStats>{{"a", Counts{{"active", 1}, {"waiting", 1}}}}));
}

TEST_F(Query, PathWithAQuote) {
  // The quote is in the directory name, so it ends up in the path that is written into the SQL
  // text, where it must be doubled or it would end the string early.
  FsObjectStore quoted(dir / "it's here", "b");
  auto put = quoted
                 .put_immutable("runs.ndjson", R"({"run_id":"r","definition_id":"d","started_ts":"t",)"
                                               R"("form_box_id":"f","form_status":"active"})"
                                               "\n")
                 .value();
  // The URI that put returns is enough: the query runs with the fixture's store, not with the one
  // that wrote the file.
  register_partition(put.uri);
  EXPECT_EQ(stats("d").value(), (std::vector<FormBoxStats>{{"f", Counts{{"active", 1}}}}));
}

TEST(SharedCatalog, PartitionFilesMustBeOfTheDataRoot) {
  TempDir root;
  TempDir elsewhere;
  const std::string line =
      R"({"run_id":"r","definition_id":"d","started_ts":"t","form_box_id":"f","form_status":"active"})"
      "\n";
  write(root / "s3" / "b" / "runs.ndjson", line);
  // The same readable line as inside the root, so a refusal can only be due to where the file
  // lies.
  write(elsewhere / "runs.ndjson", line);
  auto remote = std::make_shared<MemoryStore>();
  DatasetCatalog catalog = DatasetCatalog(root / "catalog").with_remote(remote);
  // Replaces the shared document in the remote store with one that lists the given file, then
  // queries through the catalog tied to that remote. Nothing is put into the local catalog, so the
  // partition's path comes from the remote document alone.
  auto share = [&](const fs::path& file) {
    DatasetDocument document{.dataset_id = std::string(workflow_runs_dataset_id),
                             .schema_version = "1",
                             .visibility = DatasetVisibility::OrgPrivate,
                             .partitions = {PartitionMeta{.key = "k",
                                                          .s3_uri = "file://" + file.string(),
                                                          .row_count = 1,
                                                          .min_ts = std::nullopt,
                                                          .max_ts = std::nullopt,
                                                          .content_hash = ""}},
                             .schema = std::nullopt};
    remote->objects["catalog/analytics.workflow_runs.v1/latest.json"] = write_dataset_document(document);
    return AnalyticsQuery{catalog, *remote}.form_box_stats("d");
  };
  EXPECT_EQ(share(root / "s3" / "b" / "runs.ndjson").value(),
            (std::vector<FormBoxStats>{{"f", Counts{{"active", 1}}}}));
  // An existing file under another root, a path that begins with the root but climbs above it
  // through its two parent steps, and the root directory itself. The error quotes each path as
  // given, with the parent steps still in it.
  for (const auto& outside :
       {elsewhere / "runs.ndjson", root / "s3" / ".." / ".." / "x.ndjson", root.path()}) {
    EXPECT_EQ(share(outside).error().to_string(),
              "partition file '" + outside.string() + "' is outside the data root");
  }
}

TEST(MaterializePartition, UriForms) {
  TempDir dir;
  FsObjectStore store(dir / "s3", "mine");
  // The store's bucket is mine, a name that none of the URIs below use.
  store.put_immutable("a/b.ndjson", "x").value();
  store.put_immutable("onlybucket", "y").value();
  auto local = [&](std::string uri) {
    return materialize_partition(store, PartitionMeta{.key = "k",
                                                      .s3_uri = std::move(uri),
                                                      .row_count = 0,
                                                      .min_ts = std::nullopt,
                                                      .max_ts = std::nullopt,
                                                      .content_hash = ""});
  };
  EXPECT_EQ(local("file:///x/y z%20").value(), fs::path("/x/y z%20"));
  EXPECT_EQ(local("file://rel/p").value(), fs::path("rel/p"));
  // The bucket in the URI is dropped and the key is looked up in the store's own bucket.
  EXPECT_EQ(local("s3://other-bucket/a/b.ndjson").value(), dir / "s3" / "mine" / "a" / "b.ndjson");
  // With no slash after the first part there is no bucket to drop, so the whole rest is the key.
  EXPECT_EQ(local("s3://onlybucket").value(), dir / "s3" / "mine" / "onlybucket");
  EXPECT_EQ(local("s3://b/missing").error().to_string(), "object not found: missing");
  // These give a successful result that holds no path, which differs from an error and lets the
  // query pass over the partition. The scheme is case-sensitive: the last URI names a stored key,
  // but S3 in capitals is not recognised.
  for (const char* other : {"http://x/y", "s3:/", "file:/", "", "S3://b/a/b.ndjson"}) {
    EXPECT_EQ(local(other).value(), std::nullopt) << other;
  }
}

TEST(DuckdbSession, ReadsOnlyTheFilesItWasOpenedFor) {
  TempDir dir;
  write(dir / "given.ndjson", "{\"a\":1}\n");
  write(dir / "other.ndjson", "{\"a\":2}\n");
  // The star is part of this file's name. Read as a pattern, the same name also matches
  // other.ndjson, which is not on the allowed list.
  write(dir / "o*.ndjson", "{\"a\":3}\n");
  const fs::path readable[] = {dir / "given.ndjson", dir / "o*.ndjson"};
  auto session = DuckdbSession::open(readable).value();
  // The path goes into the SQL text as a quoted literal. The cast to BIGINT fixes the type of the
  // value, so that the row can be compared with an int64.
  auto read_a = [&](const fs::path& path) {
    return session.select("SELECT a::BIGINT FROM read_json_auto('" + sql_quoted_path(path) + "')", {});
  };
  EXPECT_EQ(read_a(dir / "given.ndjson").value(), (DuckdbRows{{std::int64_t{1}}}));
  // A neighbouring file, a pattern that would match the allowed file among others, the directory
  // and an empty path. Being beside an allowed file gives no access.
  const fs::path refused[] = {dir / "other.ndjson", dir / "*.ndjson", dir.path(), ""};
  for (const auto& path : refused) {
    auto denied = read_a(path);
    ASSERT_FALSE(denied) << path;
    EXPECT_NE(denied.error().find("Permission Error"), std::string::npos) << denied.error();
  }
  // A glob-like name that also matches another file reaches no file beyond the allowed ones.
  EXPECT_FALSE(read_a(dir / "o*.ndjson"));
  // Statements that would widen what the session can reach, add an extension or write a file. They
  // must fail after opening, or the list of allowed files could be undone from SQL.
  for (const char* sql : {"SET enable_external_access = true", "SET allowed_paths = ['/']", "INSTALL httpfs",
                          "COPY (SELECT 1) TO 'out.csv'"}) {
    EXPECT_FALSE(session.execute(sql)) << sql;
  }
  // Reads the settings back as text: extensions are neither loaded nor installed on demand.
  EXPECT_EQ(session
                .select("SELECT current_setting('autoload_known_extensions')::VARCHAR, "
                        "current_setting('autoinstall_known_extensions')::VARCHAR",
                        {})
                .value(),
            (DuckdbRows{{std::string("false"), std::string("false")}}));
}

TEST(DuckdbSession, BindsParametersAsText) {
  auto session = DuckdbSession::open({}).value();
  // The first value would change the condition if it were pasted into a statement. The second
  // needs its length given, since a view made from the plain literal would stop at the zero byte
  // and hold only a.
  const std::string_view params[] = {"x' OR '1'='1", std::string_view("a\0b", 3)};
  // The length of 3 shows that the zero byte and the b after it arrive, and an SQL NULL comes back
  // as monostate.
  EXPECT_EQ(session.select("SELECT ?::VARCHAR, length(?::VARCHAR)::BIGINT, NULL::VARCHAR", params).value(),
            (DuckdbRows{{std::string("x' OR '1'='1"), std::int64_t{3}, std::monostate{}}}));
}

TEST(ViewSql, QuotesAndLists) {
  const fs::path paths[] = {"/a/it's.ndjson", "b.ndjson"};
  const std::string columns =
      "columns = {run_id: 'VARCHAR', definition_id: 'VARCHAR', started_ts: 'VARCHAR', form_box_id: "
      "'VARCHAR', form_status: 'VARCHAR'}";
  // Without a column list, five columns are declared as VARCHAR, so their values are read as text
  // instead of having a type inferred. The quote in the first path is doubled.
  EXPECT_EQ(view_sql(paths), "CREATE VIEW runs AS SELECT * FROM read_json_auto(['/a/it''s.ndjson', 'b.ndjson'], " +
                                 columns + ", union_by_name = true)");
  const std::string_view some[] = {"run_id", "form_status"};
  EXPECT_EQ(view_sql(std::span(paths, 1), some),
            "CREATE VIEW runs AS SELECT * FROM read_json_auto(['/a/it''s.ndjson'], columns = {run_id: "
            "'VARCHAR', form_status: 'VARCHAR'}, union_by_name = true)");
  // An empty list drops the columns argument altogether instead of writing an empty one, which
  // leaves names and types to the reader.
  EXPECT_EQ(view_sql(std::span(paths, 1), {}),
            "CREATE VIEW runs AS SELECT * FROM read_json_auto(['/a/it''s.ndjson'], union_by_name = true)");
}

}  // namespace
