#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "dataset_publish/query.hpp"
#include "platform/diagnostics.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
namespace dp = dataset_publish;

std::vector<std::string> batch_objects(const fs::path& root) {
  std::vector<std::string> out;
  const fs::path bucket = root / "s3" / "public-listings";
  for (const auto& entry : fs::recursive_directory_iterator(bucket)) {
    if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), bucket).parent_path().string());
  }
  return out;
}

TEST_F(StoreTest, FirstOpenCreatesTheLayoutAndSeedsOnePartitionOnce) {
  store();
  EXPECT_TRUE(fs::is_directory(drafts()));
  EXPECT_TRUE(fs::is_directory(packages()));
  EXPECT_TRUE(fs::is_empty(drafts()));
  EXPECT_TRUE(fs::is_empty(packages()));
  EXPECT_FALSE(fs::exists(root / "settings.json"));
  EXPECT_EQ(batch_objects(root), std::vector<std::string>{"analytics.workflow_runs.v1/2026-07-21"});
  auto document = store().catalog.get("analytics.workflow_runs.v1").value();
  ASSERT_EQ(document.partitions.size(), 1u);
  EXPECT_EQ(document.partitions[0].row_count, 3u);

  // The seeded runs are what the monitor shows for the fixture definition.
  auto stats = dp::AnalyticsQuery{store().catalog, *store().store}.form_box_stats("@varirev/economic-intent@1.0.0");
  using Counts = std::map<std::string, std::uint64_t>;
  EXPECT_EQ(stats.value(), (std::vector<dp::FormBoxStats>{{"basics", Counts{{"active", 2}, {"completed", 1}}}}));

  // Opening again (a second run) changes nothing.
  write(drafts() / "d.json", "kept");
  const auto before = tree(tmp.path());
  LocalStore::open(root, no_variables()).value();
  EXPECT_EQ(tree(tmp.path()), before);
}

// Killed writes, a first open's seeding among them, leave temporary files in the store's folders and
// in the plane's (the catalog, the bucket's partition folders, the download cache); the next open
// removes every one that no live write holds.
TEST_F(StoreTest, OpenRemovesTheTemporaryFilesOfKilledWrites) {
  store();
  auto objects = batch_objects(root);
  objects.push_back("analytics.workflow_runs.v1/2026-07-21");  // the live write's file
  const std::string leftover = ".d.json.tmp-0123456789abcdef";
  const fs::path partition = root / "s3" / "public-listings" / "analytics.workflow_runs.v1" / "2026-07-21";
  const std::vector<fs::path> folders = {root,           drafts(),           packages(),   packages() / "t",
                                         root / "catalog", partition,         root / "cache"};
  for (const fs::path& folder : folders) write(folder / leftover, "half");
  write(drafts() / "d.json", "kept");
  // A write still running (here or in another process) holds its temporary file locked.
  const fs::path live = partition / ".b.ndjson.tmp-fedcba9876543210";
  write(live, "being written");
  const int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  LocalStore::open(root, no_variables()).value();
  for (const fs::path& folder : folders) EXPECT_FALSE(fs::exists(folder / leftover)) << folder;
  EXPECT_TRUE(fs::exists(drafts() / "d.json"));
  EXPECT_TRUE(fs::exists(live));
  ::close(holder);
  EXPECT_EQ(batch_objects(root), objects);
}

TEST_F(StoreTest, OpenFailures) {
  // A root that is a file: the system's text, nothing created.
  write(root, "x");
  const auto before = tree(tmp.path());
  EXPECT_EQ(LocalStore::open(root, no_variables()).error(), "Not a directory (os error 20)");
  EXPECT_EQ(tree(tmp.path()), before);

  // A plane that cannot be opened: its text, and no fixture published.
  fs::path other = tmp / "other";
  auto failing = [](const dp::S3Settings&) -> dp::StoreResult<std::shared_ptr<dp::ObjectStore>> {
    return std::unexpected(dp::ObjectStoreError::S3{"no IO thread"});
  };
  auto opened = LocalStore::open(other, platform::env::from_map({{"S3_ENDPOINT", "http://127.0.0.1:9"}}), failing);
  EXPECT_EQ(opened.error(), "store: s3: no IO thread");
  EXPECT_FALSE(fs::exists(other / "s3"));
}

TEST_F(StoreTest, ExistingDraftsFolderWithoutPackages) {
  write(drafts() / "a.json", "x");
  store();
  EXPECT_TRUE(fs::is_directory(packages()));
  EXPECT_EQ(read(drafts() / "a.json"), "x");
}

// A shared store in memory whose reads can be made to fail, recording the keys written.
class SharedStore : public dp::ObjectStore {
 public:
  bool reads_fail = false;
  std::vector<std::string> written;

  dp::StoreResult<dp::PutResult> put_immutable(std::string_view key, std::string_view bytes) override {
    return put(key, bytes);
  }
  dp::StoreResult<dp::PutResult> put_replace(std::string_view key, std::string_view bytes) override {
    return put(key, bytes);
  }
  dp::StoreResult<std::string> get(std::string_view key) override {
    if (reads_fail) return std::unexpected(dp::ObjectStoreError::S3{"dispatch failure"});
    return std::unexpected(dp::ObjectStoreError::NotFound{std::string(key)});
  }
  dp::StoreResult<bool> exists(std::string_view) override { return false; }
  std::optional<fs::path> local_path(std::string_view) override { return std::nullopt; }
  dp::StoreResult<fs::path> materialize_for_query(std::string_view key, std::string_view) override {
    return std::unexpected(dp::ObjectStoreError::NotFound{std::string(key)});
  }

 private:
  dp::StoreResult<dp::PutResult> put(std::string_view key, std::string_view bytes) {
    written.emplace_back(key);
    return dp::PutResult{std::string(key), dp::content_hash(bytes), "s3://b/" + std::string(key), bytes.size()};
  }
};

// After a failed pull the local catalog says nothing about the shared one, so nothing is seeded
// over it; after a pull that found no shared document the fixture runs are published.
TEST_F(StoreTest, SharedStoreIsSeededOnlyAfterASuccessfulPull) {
  for (bool reads_fail : {true, false}) {
    auto shared = std::make_shared<SharedStore>();
    shared->reads_fail = reads_fail;
    auto opener = [&](const dp::S3Settings&) -> dp::StoreResult<std::shared_ptr<dp::ObjectStore>> { return shared; };
    const fs::path data = tmp / (reads_fail ? "failed-pull" : "empty-remote");
    platform::diagnostics::Capture capture;
    auto opened = LocalStore::open(data, platform::env::from_map({{"S3_ENDPOINT", "https://s3.test"}}), opener);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->store, shared);
    EXPECT_EQ(capture.lines().size(), reads_fail ? 1u : 0u);
    EXPECT_EQ(shared->written.empty(), reads_fail) << reads_fail;
    EXPECT_EQ(fs::exists(opened->catalog.path_for("analytics.workflow_runs.v1")), !reads_fail);
  }
}

TEST_F(StoreTest, SeedingFollowsTheCatalogDocument) {
  store();
  const fs::path catalog_file = store().catalog.path_for("analytics.workflow_runs.v1");
  // An empty partition list gets the fixture partition; schema version and visibility stay.
  auto document = read_json(catalog_file);
  document["partitions"] = json::array();
  document["schema_version"] = "7";
  document["visibility"] = "public-read";
  write_json(catalog_file, document);
  LocalStore::open(root, no_variables()).value();
  auto reseeded = read_json(catalog_file);
  EXPECT_EQ(reseeded.at("partitions").size(), 1u);
  EXPECT_EQ(reseeded.at("schema_version"), "7");
  EXPECT_EQ(reseeded.at("visibility"), "public-read");

  // A malformed document fails the start with the catalog's text.
  write(catalog_file, "{");
  auto failed = LocalStore::open(root, no_variables());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("catalog: json: ")) << failed.error();
}

}  // namespace
