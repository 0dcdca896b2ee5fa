/*
 * Checks how environment variables decide which object store a dataset plane gets and which
 * folders are made for it. Most cases pass a map-backed lookup to open_plane_from_env and inspect
 * the resulting store, catalog and folders, so the real environment plays no part. For the S3 path
 * an opener callback captures the settings and returns an in-memory store. Other cases pin the
 * order in which variables are read, the messages printed when the initial catalog pull fails, and
 * the error text when a folder cannot be created.
 */
#include "dataset_publish/plane.hpp"

#include <gtest/gtest.h>

#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;
using Vars = std::map<std::string, std::string, std::less<>>;
using platform::env::from_map;

TEST(ResolveS3Endpoint, SelectionRows) {
  // Rows that fall back to the default endpoint expect nullopt, so they hold only while the build
  // sets no default.
  ASSERT_EQ(default_s3_endpoint(), std::nullopt);  // this build's deployment setting
  struct Row {
    Vars vars;
    std::optional<std::string> endpoint;
  };
  // The backend names local, filesystem and fs match after trimming and in any letter case, and
  // then win over an endpoint. Other values, even the malformed "f\xffs", leave the choice to
  // S3_ENDPOINT. The endpoint is trimmed too, including Unicode blanks such as the em space E2 80
  // 83, but its own letter case is kept.
  const Row rows[] = {
      {{}, std::nullopt},
      {{{"DATASET_PLANE_BACKEND", " Local "}, {"S3_ENDPOINT", "https://s3.test"}}, std::nullopt},
      {{{"DATASET_PLANE_BACKEND", "FileSystem"}, {"S3_ENDPOINT", "https://s3.test"}}, std::nullopt},
      {{{"DATASET_PLANE_BACKEND", "\tfs\n"}, {"S3_ENDPOINT", "https://s3.test"}}, std::nullopt},
      {{{"DATASET_PLANE_BACKEND", "s3"}, {"S3_ENDPOINT", "https://s3.test"}}, "https://s3.test"},
      {{{"DATASET_PLANE_BACKEND", "f\xffs"}, {"S3_ENDPOINT", "https://s3.test"}}, "https://s3.test"},
      {{{"S3_ENDPOINT", "   "}}, std::nullopt},
      {{{"S3_ENDPOINT", ""}}, std::nullopt},
      {{{"S3_ENDPOINT", "OFF"}}, std::nullopt},
      {{{"S3_ENDPOINT", " Fs "}}, std::nullopt},
      {{{"S3_ENDPOINT", "\xe2\x80\x83https://S3.Test/x \n"}}, "https://S3.Test/x"},
      {{{"S3_ENDPOINT", "https://s3.test/\xff"}}, std::nullopt},  // not UTF-8: the default
  };
  for (const auto& row : rows) {
    // The map is sorted by name, so its last entry is S3_ENDPOINT in each non-empty row; its value
    // identifies a failing row.
    EXPECT_EQ(resolve_s3_endpoint(from_map(row.vars)), row.endpoint)
        << (row.vars.empty() ? "" : row.vars.rbegin()->second);
  }
}

TEST(EnvOr, ValuesAreUsedUntrimmed) {
  // A value counts as missing when it is empty, blank (the no-break space C2 A0 included) or not
  // UTF-8. Otherwise it is returned as it stands, so " b " keeps both blanks.
  const std::pair<std::optional<std::string>, std::string> rows[] = {
      {std::nullopt, "dflt"}, {"", "dflt"},   {" \t\xc2\xa0", "dflt"},
      {"\xff", "dflt"},       {" b ", " b "}, {"b", "b"},
  };
  for (const auto& [value, expected] : rows) {
    Vars vars;
    if (value) vars.emplace("NAME", *value);
    EXPECT_EQ(env_or(from_map(vars), "NAME", "dflt"), expected);
  }
}

TEST(OpenPlane, FilesystemStoreFolders) {
  TempDir dir;
  const Vars variables[] = {{}, {{"DATASET_PLANE_BACKEND", "local"}, {"S3_ENDPOINT", "https://s3.test"}}};
  for (const auto& vars : variables) {
    // The second round opens the same root again, so folders that already exist must be accepted.
    auto plane = open_plane_from_env(dir / "root", from_map(vars)).value();
    auto* store = dynamic_cast<FsObjectStore*>(plane.store.get());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->root(), dir / "root" / "s3");
    EXPECT_EQ(store->bucket(), "public-listings");
    EXPECT_EQ(plane.catalog.root(), dir / "root" / "catalog");
    EXPECT_EQ(plane.catalog.remote(), nullptr);
    EXPECT_TRUE(fs::is_directory(dir / "root" / "s3" / "public-listings"));
    EXPECT_TRUE(fs::is_directory(dir / "root" / "catalog"));
    // The download cache belongs to the S3 store, so a filesystem plane must not create it.
    EXPECT_FALSE(fs::exists(dir / "root" / "cache"));
  }
}

TEST(OpenPlane, BucketNameKeepsItsBlanks) {
  TempDir dir;
  // S3_BUCKET also applies to the filesystem store, where it names the folder below s3. Trimming
  // it would put the objects in a different folder.
  auto plane = open_plane_from_env(dir.path(), from_map({{"S3_BUCKET", " b "}})).value();
  EXPECT_TRUE(fs::is_directory(dir / "s3" / " b "));
  EXPECT_TRUE(plane.store->put_immutable("k", "v"));
  EXPECT_EQ(read(dir / "s3" / " b " / "k"), "v");
}

TEST(OpenPlane, S3SettingsAndInitialPull) {
  TempDir dir;
  std::optional<S3Settings> seen;
  auto remote = std::make_shared<MemoryStore>();
  // Makes the pull fail on one document. Opening must still succeed, with the error both printed
  // and kept in initial_pull_error.
  remote->failures.emplace("get:catalog/marketplace.listings.v1/latest.json",
                           ObjectStoreError::S3{"dispatch failure"});
  // Stands in for the real S3 client, so the settings can be examined and nothing goes over the
  // network.
  auto opener = [&](const S3Settings& settings) -> StoreResult<std::shared_ptr<ObjectStore>> {
    seen = settings;
    return remote;
  };
  Vars vars = {{"S3_ENDPOINT", " https://s3.test "},
               {"S3_REGION", "eu"},
               {"AWS_ACCESS_KEY_ID", "id"},
               {"AWS_SECRET_ACCESS_KEY", "secret"}};
  testing::internal::CaptureStderr();
  auto plane = open_plane_from_env(dir.path(), from_map(vars), opener).value();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "dataset-plane: initial catalog pull failed: store: s3: dispatch failure\n");
  ASSERT_TRUE(plane.initial_pull_error);
  EXPECT_EQ(plane.initial_pull_error->to_string(), "store: s3: dispatch failure");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->endpoint, "https://s3.test");
  EXPECT_EQ(seen->bucket, "public-listings");
  EXPECT_EQ(seen->region, "eu");
  EXPECT_EQ(seen->access_key_id, "id");
  EXPECT_EQ(seen->secret_access_key, "secret");
  EXPECT_EQ(seen->cache_dir, dir / "cache");
  // The same store object serves as the plane's store and as the catalog's remote.
  EXPECT_EQ(plane.store, remote);
  EXPECT_EQ(plane.catalog.remote(), remote);
  EXPECT_TRUE(fs::is_directory(dir / "catalog"));
  EXPECT_FALSE(fs::exists(dir / "s3"));

  // A successful pull writes the shared documents locally and prints nothing.
  remote->failures.clear();
  // The shared key catalog/<id>/latest.json ends up as the local file <id>.json in the catalog
  // folder.
  remote->objects["catalog/analytics.workflow_runs.v1/latest.json"] =
      R"({"dataset_id":"analytics.workflow_runs.v1","schema_version":"1","visibility":"org-private"})";
  testing::internal::CaptureStderr();
  open_plane_from_env(dir.path(), from_map(vars), opener).value();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::exists(dir / "catalog" / "analytics.workflow_runs.v1.json"));
}

TEST(OpenPlane, VariablesAreReadOnceInOrder) {
  struct Row {
    Vars vars;
    std::vector<std::string> reads;
  };
  // A local backend settles the choice before S3_ENDPOINT is read, while "off" is found only by
  // reading it. The bucket is needed either way; region, credentials and stall bound are read for
  // S3 alone.
  const Row rows[] = {
      {{{"S3_ENDPOINT", "https://s3.test"}},
       {"DATASET_PLANE_BACKEND", "S3_ENDPOINT", "S3_BUCKET", "S3_REGION", "AWS_ACCESS_KEY_ID",
        "AWS_SECRET_ACCESS_KEY", "TARNIVO_TEST_S3_STALL_SECONDS"}},
      {{{"DATASET_PLANE_BACKEND", " Local "}, {"S3_ENDPOINT", "https://s3.test"}},
       {"DATASET_PLANE_BACKEND", "S3_BUCKET"}},
      {{{"S3_ENDPOINT", "off"}}, {"DATASET_PLANE_BACKEND", "S3_ENDPOINT", "S3_BUCKET"}},
  };
  for (const auto& row : rows) {
    TempDir dir;
    std::vector<std::string> reads;
    auto values = from_map(row.vars);
    // Repeated reads are recorded as well, so looking a variable up twice would fail the
    // comparison.
    platform::env::Lookup recording = [&](std::string_view name) {
      reads.emplace_back(name);
      return values(name);
    };
    auto opener = [](const S3Settings&) -> StoreResult<std::shared_ptr<ObjectStore>> {
      return std::make_shared<MemoryStore>();
    };
    testing::internal::CaptureStderr();
    EXPECT_TRUE(open_plane_from_env(dir.path(), recording, opener).has_value());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reads, row.reads);
  }
}

// A test run may shorten the store's stall bound to whole seconds; nothing lengthens it.
TEST(OpenPlane, TestRunsMayShortenTheStallBound) {
  // Only "5" is taken. A larger number, zero, a negative number and a number with trailing text
  // each leave the bound at 30.
  const std::pair<const char*, long> rows[] = {{"5", 5}, {"99", 30}, {"0", 30}, {"5s", 30}, {"-1", 30}};
  for (const auto& [text, want] : rows) {
    TempDir dir;
    // No row expects 0, so an opener that is not called fails the check.
    long seen = 0;
    auto opener = [&](const S3Settings& settings) -> StoreResult<std::shared_ptr<ObjectStore>> {
      seen = settings.stall_seconds;
      return std::make_shared<MemoryStore>();
    };
    testing::internal::CaptureStderr();
    const Vars vars{{"S3_ENDPOINT", "https://s3.test"}, {"TARNIVO_TEST_S3_STALL_SECONDS", text}};
    EXPECT_TRUE(open_plane_from_env(dir.path(), from_map(vars), opener).has_value());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, want) << text;
  }
}

TEST(OpenPlane, FoldersThatCannotBeCreated) {
  TempDir dir;
  write(dir / "file", "x");
  std::vector<std::string> read_names;
  platform::env::Lookup recording = [&](std::string_view name) -> std::optional<std::string> {
    read_names.emplace_back(name);
    return std::nullopt;
  };
  // A regular file sits where a parent folder is needed. The error has to come before the first
  // variable is read, which the empty list confirms.
  EXPECT_EQ(open_plane_from_env(dir / "file" / "root", recording).error().to_string(),
            "store: io: Not a directory (os error 20)");
  EXPECT_TRUE(read_names.empty());

  // The file takes the catalog folder's own name, hence "File exists". Below, a file named s3 is a
  // parent of the bucket folder, hence "Not a directory".
  write(dir / "root" / "catalog", "x");
  EXPECT_EQ(open_plane_from_env(dir / "root", recording).error().to_string(),
            "catalog: io: File exists (os error 17)");
  write(dir / "root2" / "s3", "x");
  EXPECT_EQ(open_plane_from_env(dir / "root2", recording).error().to_string(),
            "store: io: Not a directory (os error 20)");

  // The S3-compatible store's download cache; nothing after it is made.
  write(dir / "root3" / "cache", "x");
  // No opener is passed here, so the built-in one runs and fails on its cache folder. The missing
  // catalog folder afterwards shows that the store is opened first.
  EXPECT_EQ(open_plane_from_env(dir / "root3", from_map({{"S3_ENDPOINT", "http://127.0.0.1:1"}}))
                .error()
                .to_string(),
            "store: io: File exists (os error 17)");
  EXPECT_FALSE(fs::exists(dir / "root3" / "catalog"));
}

}  // namespace
