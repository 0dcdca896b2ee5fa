#include "dataset_publish/store.hpp"

#include <gtest/gtest.h>

#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;

constexpr std::string_view empty_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct FsStore : ::testing::Test {
  TempDir dir;
  FsObjectStore store{dir / "s3", "public-listings"};
  fs::path object(std::string_view key) const { return dir / "s3" / "public-listings" / key; }
};

TEST_F(FsStore, WriteOnceAcceptsEqualBytesWithoutWriting) {
  auto first = store.put_immutable("catalog/a/by-hash/x.json", "hello").value();
  EXPECT_EQ(first.key, "catalog/a/by-hash/x.json");
  EXPECT_EQ(first.content_hash, content_hash("hello"));
  EXPECT_EQ(first.uri, "file://" + object("catalog/a/by-hash/x.json").string());
  EXPECT_EQ(first.size, 5u);
  auto before = age(object("catalog/a/by-hash/x.json"));

  EXPECT_EQ(store.put_immutable("catalog/a/by-hash/x.json", "hello").value(), first);
  EXPECT_EQ(fs::last_write_time(object("catalog/a/by-hash/x.json")), before);
}

TEST_F(FsStore, WriteOnceRefusesOtherBytes) {
  store.put_immutable("k/v.ndjson", "first").value();
  auto before = age(object("k/v.ndjson"));
  for (std::string_view other : {"second", "firs", "first\n", ""}) {
    auto refused = store.put_immutable("k/v.ndjson", other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), "io: refusing to mutate immutable key k/v.ndjson");
    EXPECT_EQ(std::get<ObjectStoreError::Io>(refused.error().value()).error.code, EEXIST);
  }
  EXPECT_EQ(read(object("k/v.ndjson")), "first");
  EXPECT_EQ(fs::last_write_time(object("k/v.ndjson")), before);
}

TEST_F(FsStore, ReplaceOverwritesAndLeavesNoTemporaryFile) {
  store.put_replace("catalog/a/latest.json", "old").value();
  auto replaced = store.put_replace("catalog/a/latest.json", "newer").value();
  EXPECT_EQ(replaced.content_hash, content_hash("newer"));
  EXPECT_EQ(replaced.size, 5u);
  EXPECT_EQ(read(object("catalog/a/latest.json")), "newer");
  EXPECT_EQ(files_below(dir.path()), std::vector<std::string>{"s3/public-listings/catalog/a/latest.json"});
}

TEST_F(FsStore, EmptyObject) {
  for (auto put : {&FsObjectStore::put_immutable, &FsObjectStore::put_replace}) {
    auto result = (store.*put)("empty", "").value();
    EXPECT_EQ(result.size, 0u);
    EXPECT_EQ(result.content_hash, empty_sha256);
    EXPECT_EQ(store.get("empty").value(), "");
  }
}

TEST_F(FsStore, MissingObject) {
  EXPECT_EQ(store.get("no/such.json").error().to_string(), "object not found: no/such.json");
  EXPECT_FALSE(store.exists("no/such.json").value());
  EXPECT_EQ(store.materialize_for_query("no/such.json", "").error().to_string(),
            "object not found: no/such.json");
  EXPECT_EQ(store.local_path("no/such.json"), object("no/such.json"));
}

TEST_F(FsStore, KeyNamingAFolder) {
  store.put_replace("catalog/a/latest.json", "x").value();
  EXPECT_TRUE(store.exists("catalog").value());
  EXPECT_EQ(store.get("catalog").error().to_string(), "io: Is a directory (os error 21)");
  EXPECT_EQ(store.put_immutable("catalog", "x").error().to_string(), "io: Is a directory (os error 21)");
  EXPECT_EQ(store.materialize_for_query("catalog", "").value(), object("catalog"));
}

TEST_F(FsStore, MaterializeReturnsTheObjectFileIgnoringTheHash) {
  store.put_immutable("analytics.workflow_runs.v1/2026-07-21/b.ndjson", "{}\n").value();
  for (std::string_view hash : {"", "not-the-hash"}) {
    EXPECT_EQ(store.materialize_for_query("analytics.workflow_runs.v1/2026-07-21/b.ndjson", hash).value(),
              object("analytics.workflow_runs.v1/2026-07-21/b.ndjson"));
  }
}

TEST_F(FsStore, KeysThatWouldLeaveTheBucketAreRefused) {
  write(dir / "s3" / "outside.json", "keep");
  const std::string keys[] = {"",   "/etc/passwd", "../outside.json", "a/../../outside.json", "a/..",
                              "..", ".",           "a/./b",           std::string("a\0b", 3)};
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    auto put = store.put_replace(key, "x");
    ASSERT_FALSE(put);
    EXPECT_TRUE(put.error().is<ObjectStoreError::Invalid>());
    EXPECT_TRUE(put.error().to_string().starts_with("invalid object key \"")) << put.error().to_string();
    EXPECT_FALSE(store.put_immutable(key, "x"));
    EXPECT_FALSE(store.get(key));
    EXPECT_FALSE(store.materialize_for_query(key, ""));
    EXPECT_FALSE(store.exists(key).value());
    EXPECT_FALSE(store.local_path(key));
  }
  EXPECT_EQ(store.put_replace("../x", "x").error().to_string(),
            "invalid object key \"../x\": keys must be relative paths that stay inside the bucket");
  EXPECT_EQ(read(dir / "s3" / "outside.json"), "keep");
  EXPECT_EQ(files_below(dir.path()), std::vector<std::string>{"s3/outside.json"});
  // Dots inside a level are ordinary characters.
  EXPECT_TRUE(store.put_replace("a..b/..c/d..", "x"));
}

TEST(WriteResult, UriIsTheObjectPathAsItIs) {
  EXPECT_EQ(write_result("k", "x", "s3/b/k").uri, "file://s3/b/k");
  EXPECT_EQ(write_result("k", "x", "/data/s3/b/k").uri, "file:///data/s3/b/k");
  EXPECT_EQ(write_result("k", "x", "/data/\xff/k").uri, "file:///data/\xEF\xBF\xBD/k");
}

TEST(ContentHash, FormOfCacheNames) {
  EXPECT_EQ(content_hash(""), empty_sha256);
  EXPECT_TRUE(is_content_hash(empty_sha256));
  const std::string refused[] = {"",
                                 std::string(63, 'a'),
                                 std::string(65, 'a'),
                                 std::string(64, 'A'),
                                 std::string(63, 'a') + "g",
                                 std::string(63, 'a') + "/",
                                 "../" + std::string(61, 'a')};
  for (const auto& text : refused) EXPECT_FALSE(is_content_hash(text)) << text;
}

}  // namespace
