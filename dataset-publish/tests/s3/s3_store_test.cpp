// The S3-compatible store against a real S3-compatible server on loopback.
#include "dataset_publish/s3_store.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "dataset_publish/plane.hpp"
#include "dataset_publish/publish.hpp"
#include "dataset_publish/query.hpp"
#include "loopback_http.hpp"
#include "plane_fixtures.hpp"
#include "platform/text.hpp"
#include "s3/s3rver.hpp"

namespace {

using namespace plane_test;
using platform::env::from_map;

// Keys of each test start with their own prefix, as every test shares the server's buckets.
std::string unique_prefix() {
  std::random_device random;
  return "t" + std::to_string(random()) + "/";
}

// Each test has its own prefix and its own cache directory, while the server and its request log
// are shared. Requests are therefore judged by position in the log, never by its total.
struct S3Fixture : testing::Test {
  TempDir dir;
  std::string prefix = unique_prefix();

  // The defaults are the server's valid settings, so a test replaces just the argument it wants to
  // be wrong. Stores opened within one test share a cache directory.
  std::shared_ptr<S3ObjectStore> open(std::string bucket = s3rver::bucket,
                                      std::string key_id = s3rver::access_key_id,
                                      std::string secret = s3rver::secret_access_key) {
    return S3ObjectStore::create(S3Settings{.endpoint = s3rver::endpoint(),
                                            .bucket = std::move(bucket),
                                            .region = "garage",
                                            .access_key_id = std::move(key_id),
                                            .secret_access_key = std::move(secret),
                                            .cache_dir = dir / "cache"})
        .value();
  }
  // The length of the request log so far. Take it right before the calls under test and hand it to
  // requests_after, or earlier requests are counted with them.
  std::size_t mark() const { return s3rver::requests().size(); }
};

TEST_F(S3Fixture, WriteOnceReplaceGetAndExists) {
  auto store = open();
  const std::string key = prefix + "day/a.ndjson";
  const std::string path = "/bucket/" + key;

  std::size_t start = mark();
  auto first = store->put_immutable(key, "one\n").value();
  EXPECT_EQ(first, (PutResult{key, content_hash("one\n"), "s3://bucket/" + key, 4}));
  // A write-once put asks first whether the key exists and writes only if it does not.
  EXPECT_EQ(s3rver::requests_after(start), (std::vector<std::string>{"HEAD " + path, "PUT " + path}));

  // The same bytes again: read and compared, never written.
  start = mark();
  EXPECT_EQ(store->put_immutable(key, "one\n").value(), first);
  EXPECT_EQ(s3rver::requests_after(start), (std::vector<std::string>{"HEAD " + path, "GET " + path}));

  // Other bytes for an existing key are refused, and the get below shows that the first content is
  // still there.
  EXPECT_EQ(store->put_immutable(key, "two\n").error().to_string(),
            "io: refusing to mutate immutable key " + key);
  EXPECT_EQ(store->get(key).value(), "one\n");

  EXPECT_EQ(store->put_replace(key, "three\n").value(),
            (PutResult{key, content_hash("three\n"), "s3://bucket/" + key, 6}));
  EXPECT_EQ(store->get(key).value(), "three\n");
  EXPECT_TRUE(store->exists(key).value());
  // An object in this store has no file of its own on disk, so a query has to go through
  // materialize_for_query.
  EXPECT_EQ(store->local_path(key), std::nullopt);

  const std::string missing = prefix + "missing.json";
  // Absence is an ordinary false for exists but an error for get.
  EXPECT_FALSE(store->exists(missing).value());
  EXPECT_EQ(store->get(missing).error().to_string(), "object not found: " + missing);

  EXPECT_EQ(store->put_replace("", "x").error().to_string(), "s3: failed to construct request");
  EXPECT_EQ(store->get("").error().to_string(),
            "s3: get_object: ConstructionFailure { message: \"the object key must not be empty\" }");
}

TEST_F(S3Fixture, ReservedAndNonAsciiKeysRoundTrip) {
  auto store = open();
  for (std::string name : {"sp ace", "plus+sign", "what?x=1", "frag#1", "100%", "caf\xc3\xa9/\xe2\x82\xac"}) {
    const std::string key = prefix + name;
    std::size_t start = mark();
    // The content is the key's own name, so a get that ended at another name's object would return
    // the wrong text.
    auto put = store->put_replace(key, name);
    ASSERT_TRUE(put.has_value()) << name;
    EXPECT_EQ(put->uri, "s3://bucket/" + key);  // the URI names the key as it is
    EXPECT_EQ(
        s3rver::requests_after(start),
        (std::vector<std::string>{"PUT /bucket/" + platform::text::percent_encode(key, true)}));
    EXPECT_EQ(store->get(key).value(), name);
    EXPECT_TRUE(store->exists(key).value()) << name;
  }
  // The encoded form names another object than the raw one.
  EXPECT_FALSE(store->exists(prefix + "sp%20ace").value());
}

TEST_F(S3Fixture, MissingBucket) {
  auto store = open("no-such-bucket");
  // For reads, a missing bucket looks the same as a missing object. The check in put_immutable
  // therefore finds nothing, and it goes on to fail at the write with the same text as
  // put_replace.
  EXPECT_EQ(store->get("k").error().to_string(), "object not found: k");
  EXPECT_FALSE(store->exists("k").value());
  EXPECT_EQ(store->put_replace("k", "v").error().to_string(), "s3: service error");
  EXPECT_EQ(store->put_immutable("k", "v").error().to_string(), "s3: service error");
}

TEST_F(S3Fixture, RefusedCredentialsAreMappedAndNeverShown) {
  const std::string secret = "do-not-show-this-secret";
  auto store = open(s3rver::bucket, "unknown-key-id", secret);
  const std::string key = prefix + "k";
  // Capturing starts before the first request, so anything the calls print to stderr would show in
  // the check below.
  testing::internal::CaptureStderr();
  std::size_t start = mark();
  // Items in a braced list are evaluated in the order written, so the write-once put comes last,
  // and the last logged request can be read as its own.
  std::vector<std::string> texts = {
      store->get(key).error().to_string(),
      store->exists(key).error().to_string(),
      store->put_replace(key, "v").error().to_string(),
      store->put_immutable(key, "v").error().to_string(),
  };
  const std::string denied = "The AWS Access Key Id you provided does not exist in our records.";
  EXPECT_EQ(texts[0], "s3: get_object status=403 code=InvalidAccessKeyId message=" + denied +
                          " detail=Unhandled { code: Some(\"InvalidAccessKeyId\"), message: Some(\"" +
                          denied + "\") }");
  // A reply to HEAD has no body, so there is no code or message to report, unlike the GET above
  // with the same status.
  EXPECT_EQ(texts[1],
            "s3: head_object status=403 code= message= detail=Unhandled { code: None, message: None }");
  EXPECT_EQ(texts[2], "s3: service error");
  // The write-once put returns the error of its existence check, where put_replace has only the
  // short text.
  EXPECT_EQ(texts[3], texts[1]);
  // The write-once put stopped at its check.
  // A fail, not a crash, when none came: stderr is still captured and the cases after it must run.
  const auto requests = s3rver::requests_after(start);
  EXPECT_EQ(requests.empty() ? "no request" : requests.back(), "HEAD /bucket/" + key);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (const auto& text : texts) {
    EXPECT_EQ(text.find(secret), std::string::npos);
    EXPECT_EQ(text.find("unknown-key-id"), std::string::npos);
  }
}

TEST_F(S3Fixture, MaterializeIntoTheCache) {
  auto store = open();
  const std::string key = prefix + "day/batch.ndjson";
  const std::string bytes = "{\"run_id\":\"r\"}\n";
  const std::string hash = content_hash(bytes);
  store->put_replace(key, bytes).value();

  std::size_t start = mark();
  // The file in the cache is named by the content hash, not by the key, and fetching it takes a
  // single request.
  EXPECT_EQ(store->materialize_for_query(key, hash).value(), dir / "cache" / hash);
  EXPECT_EQ(read(dir / "cache" / hash), bytes);
  EXPECT_EQ(s3rver::requests_after(start).size(), 1u);

  // A cached file is served as it is, with no request, even when its content has changed.
  write(dir / "cache" / hash, "changed");
  start = mark();
  EXPECT_EQ(store->materialize_for_query(key, hash).value(), dir / "cache" / hash);
  // Without a hash there is neither a cache name nor anything to compare with, so the call fails
  // before any request.
  EXPECT_EQ(store->materialize_for_query(key, "").error().to_string(),
            "content_hash required to materialize S3 object");
  EXPECT_TRUE(s3rver::requests_after(start).empty());

  // A hash that the object does not have leaves nothing behind, whatever its form.
  const std::string other = content_hash("other");
  // A real hash of other bytes, a text of the right length that is no hash of this object, and a
  // relative path. The last would land outside the cache if it were used as a file name before the
  // comparison.
  for (std::string wrong : {other, std::string(hash.size(), 'A'), std::string("../escape")}) {
    EXPECT_EQ(store->materialize_for_query(key, wrong).error().to_string(),
              "content hash mismatch for " + key + ": catalog=" + wrong + " actual=" + hash);
  }
  // Only the file from the first call remains, so the failed calls left no partial or temporary
  // files.
  EXPECT_EQ(files_below(dir / "cache"), std::vector<std::string>{hash});
  EXPECT_FALSE(fs::exists(dir / "escape"));

  EXPECT_EQ(store->materialize_for_query(prefix + "none", other).error().to_string(),
            "object not found: " + prefix + "none");
}

TEST_F(S3Fixture, CallersOnSeveralThreadsGetTheirOwnObjects) {
  auto store = open();
  std::vector<std::thread> callers;
  // Atomic because the threads add to it together. They only count failures, and the one check is
  // made after they have joined.
  std::atomic<int> wrong = 0;
  for (int i = 0; i < 4; ++i) {
    // i is captured by value because the loop changes it while earlier threads run. The rest can
    // be references, as the threads are joined before those objects go away.
    callers.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        const std::string key = prefix + std::to_string(i) + "/" + std::to_string(round);
        const std::string bytes = "caller " + std::to_string(i) + " round " + std::to_string(round);
        // A failed get becomes an empty text, which never equals the bytes, so it counts as wrong
        // like a mixed-up object would.
        if (!store->put_replace(key, bytes) || store->get(key).value_or("") != bytes) ++wrong;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrong, 0);
}

TEST(S3Plane, OpenedFromTheEnvironmentPullsAndPublishes) {
  TempDir dir;
  // The endpoint has spaces around it and a trailing slash, which opening must cope with. The
  // catalog keys are fixed and take no test prefix, hence a bucket apart from the other tests.
  std::map<std::string, std::string, std::less<>> vars = {
      {"S3_ENDPOINT", " " + s3rver::endpoint() + "/ "},
      {"S3_BUCKET", s3rver::plane_bucket},
      {"AWS_ACCESS_KEY_ID", s3rver::access_key_id},
      {"AWS_SECRET_ACCESS_KEY", s3rver::secret_access_key},
  };
  // A new bucket: nothing to pull, nothing printed.
  testing::internal::CaptureStderr();
  auto first = open_plane_from_env(dir / "first", from_map(vars)).value();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(dynamic_cast<S3ObjectStore*>(first.store.get()), nullptr);
  // One store object serves both as the catalog's remote and for the partitions.
  EXPECT_EQ(first.catalog.remote(), first.store);
  // Opening creates the cache directory, and no local object directory is made beside it.
  EXPECT_TRUE(fs::is_directory(dir / "first" / "cache"));
  EXPECT_FALSE(fs::exists(dir / "first" / "s3"));

  // Publishing through the first plane puts the batch and the shared catalog documents.
  Publisher publisher{first.catalog, first.store};
  auto runs = fixture_workflow_runs();
  auto batch = publisher.publish_workflow_runs(runs).value();
  EXPECT_TRUE(batch.uri.starts_with("s3://plane/"));
  auto latest = first.store->get("catalog/analytics.workflow_runs.v1/latest.json").value();
  // The shared document is stored twice: under a fixed name that is replaced, and under the hash
  // of its bytes. Hashing the fetched latest copy gives the name of the other.
  EXPECT_TRUE(
      first.store->exists("catalog/analytics.workflow_runs.v1/by-hash/" + content_hash(latest) + ".json")
          .value());

  // A second data root pulls those documents when it opens, and counts the runs from the cache.
  auto second = open_plane_from_env(dir / "second", from_map(vars)).value();
  // Nothing was published under this root, so an equal document can only have come from the
  // bucket.
  auto pulled = second.catalog.get(workflow_runs_dataset_id).value();
  EXPECT_EQ(pulled, first.catalog.get(workflow_runs_dataset_id).value());
  auto stats =
      AnalyticsQuery{second.catalog, *second.store}.form_box_stats("@varirev/economic-intent@1.0.0").value();
  EXPECT_EQ(stats, (std::vector<FormBoxStats>{{"basics", {{"active", 2}, {"completed", 1}}}}));
  // The query fetched the batch into the second root's own cache, under the hash that the catalog
  // records for it.
  EXPECT_TRUE(fs::exists(dir / "second" / "cache" / batch.content_hash));

  // An endpoint that does not answer: the pull failure is printed and the plane opens all the same.
  loopback::RefusedPort refused;
  // Only the endpoint changes, and the root is new, so no earlier catalog or cache can stand in
  // for the failed pull.
  vars["S3_ENDPOINT"] = refused.url();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(open_plane_from_env(dir / "third", from_map(vars)).has_value());
  std::string printed = testing::internal::GetCapturedStderr();
  // Code 7 is curl's failure to connect. The message between the two checked ends is left open,
  // since its wording comes from curl.
  EXPECT_TRUE(
      printed.starts_with("dataset-plane: initial catalog pull failed: store: s3: get_object: "
                          "DispatchFailure { curl_code: 7, message: \""))
      << printed;
  EXPECT_TRUE(printed.ends_with("\" }\n")) << printed;
}

}  // namespace
