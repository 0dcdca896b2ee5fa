// The S3-compatible store against a scripted loopback server, for answers a real server does not
// give on demand: bare statuses, broken bodies, dropped connections, slow answers.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <thread>

#include "dataset_publish/plane.hpp"
#include "dataset_publish/s3_store.hpp"
#include "loopback_http.hpp"
#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;

std::shared_ptr<S3ObjectStore> open(const std::string& endpoint, const fs::path& cache) {
  return S3ObjectStore::create(S3Settings{.endpoint = endpoint,
                                          .bucket = "b",
                                          .region = "garage",
                                          .access_key_id = "id",
                                          .secret_access_key = "secret",
                                          .cache_dir = cache})
      .value();
}

const char* const internal_error =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>InternalError</Code>"
    "<Message>We encountered an internal error.</Message></Error>";

TEST(S3ErrorMapping, AnswersOfTheService) {
  struct Row {
    const char* name;
    loopback::Reply reply;
    std::string get;     // the text of get's error; after a closing ": " libcurl's own words follow
    std::string exists;  // "true", "false", or the text of exists' error
    std::string put;     // the text of put_replace's error, or "ok"
  };
  const std::string truncated = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
  const Row rows[] = {
      {"bare 404", loopback::answer(404), "object not found: k", "false", "s3: service error"},
      {"NoSuchKey with another status", loopback::answer(400, "<Error><Code>NoSuchKey</Code></Error>"),
       "object not found: k",
       "s3: head_object status=400 code= message= detail=Unhandled { code: None, message: None }",
       "s3: service error"},
      {"500 with an error body", loopback::answer(500, internal_error),
       "s3: get_object status=500 code=InternalError message=We encountered an internal error. "
       "detail=Unhandled { code: Some(\"InternalError\"), message: Some(\"We encountered an internal "
       "error.\") }",
       "s3: head_object status=500 code= message= detail=Unhandled { code: None, message: None }",
       "s3: service error"},
      {"redirect", loopback::answer(301),
       "s3: get_object status=301 code= message= detail=Unhandled { code: None, message: None }",
       "s3: head_object status=301 code= message= detail=Unhandled { code: None, message: None }",
       "s3: service error"},
      {"no answer", loopback::Reply{"", true},
       "s3: get_object: ResponseError { curl_code: 52, message: \"Empty reply from server\" }",
       "s3: head_object: ResponseError { curl_code: 52, message: \"Empty reply from server\" }",
       "s3: response error"},
      {"body cut short", loopback::Reply{truncated, true},
       "s3: error reading the object body: ", "true",
       "s3: response error"},
      {"success", loopback::answer(200, "0123456789"), "", "true", "ok"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    loopback::Server server([&](const loopback::Request& request) {
      if (request.method == "HEAD" && !row.reply.close) {
        // The same status, as a HEAD answer carries no body.
        auto reply = row.reply;
        reply.bytes = reply.bytes.substr(0, reply.bytes.find("\r\n\r\n") + 4);
        return reply;
      }
      return row.reply;
    });
    auto store = open(server.url(), dir / "cache");
    auto got = store->get("k");
    const std::string got_text = got ? "" : got.error().to_string();
    if (row.get.ends_with(": "))
      EXPECT_TRUE(got_text.starts_with(row.get)) << got_text;
    else
      EXPECT_EQ(got_text, row.get);
    auto found = store->exists("k");
    EXPECT_EQ(found ? (*found ? "true" : "false") : found.error().to_string(), row.exists);
    auto put = store->put_replace("k", "v");
    EXPECT_EQ(put ? "ok" : put.error().to_string(), row.put);
  }
}

TEST(S3ErrorMapping, RefusedHeadStopsAWriteOnceAndRefusedPutSaysOnlyServiceError) {
  TempDir dir;
  loopback::Server server([](const loopback::Request& request) {
    return loopback::answer(403, "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>",
                            request.method == "HEAD");
  });
  auto store = open(server.url() + "/", dir / "cache");
  EXPECT_EQ(store->put_immutable("a/b c", "v").error().to_string(),
            "s3: head_object status=403 code= message= detail=Unhandled { code: None, message: None }");
  EXPECT_EQ(store->put_replace("a/b c", "v").error().to_string(), "s3: service error");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method + " " + requests[0].target, "HEAD /b/a/b%20c");
  EXPECT_EQ(requests[1].method + " " + requests[1].target, "PUT /b/a/b%20c");
}

TEST(S3ErrorMapping, EndpointThatRefusesConnections) {
  TempDir dir;
  loopback::RefusedPort refused;
  auto store = open(refused.url(), dir / "cache");
  EXPECT_EQ(store->put_replace("k", "v").error().to_string(), "s3: dispatch failure");
  std::string text = store->get("k").error().to_string();
  EXPECT_TRUE(text.starts_with("s3: get_object: DispatchFailure { curl_code: 7, message: \"")) << text;
  // Only http and https are spoken (libcurl's words for the refusal vary with its version).
  auto other = open("file:///etc", dir / "cache");
  text = other->get("passwd").error().to_string();
  EXPECT_TRUE(text.starts_with("s3: get_object: ConstructionFailure { curl_code: 1, message: \"")) << text;
}

// A service that accepts a request and then sends nothing fails it once the stall bound has passed.
TEST(S3ErrorMapping, StalledAnswerFailsTheRequest) {
  TempDir dir;
  loopback::Server server([](const loopback::Request&) {
    auto reply = loopback::answer(200, "late");
    reply.delay = std::chrono::milliseconds(3000);
    return reply;
  });
  auto store = S3ObjectStore::create(S3Settings{.endpoint = server.url(),
                                                .bucket = "b",
                                                .region = "garage",
                                                .access_key_id = "id",
                                                .secret_access_key = "secret",
                                                .cache_dir = dir / "cache",
                                                .stall_seconds = 1})
                   .value();
  std::string text = store->get("k").error().to_string();
  EXPECT_TRUE(text.starts_with("s3: get_object: TimeoutError { curl_code: 28, ")) << text;
}

// Requests of several callers reach the service one at a time, each only after the one before it
// has been answered, over one kept connection, and every caller gets the answer to its own request.
TEST(S3Bridge, RequestsOfSeveralCallersNeverOverlap) {
  TempDir dir;
  loopback::Server server([](const loopback::Request& request) {
    auto reply = loopback::answer(200, request.target);
    reply.delay = std::chrono::milliseconds(20);
    return reply;
  });
  auto store = open(server.url(), dir / "cache");
  std::vector<std::thread> callers;
  std::atomic<int> wrong = 0;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        std::string key = std::to_string(i) + "-" + std::to_string(round);
        if (store->get(key).value_or("") != "/b/" + key) ++wrong;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(server.requests().size(), 12u);
  EXPECT_EQ(server.max_in_flight(), 1);
  // One handle with its connection cache: the connection is kept from one request to the next.
  EXPECT_EQ(server.connections(), 1u);
}

// The store's requests are signed with its own key id for its region and the service "s3", and
// run on its IO thread, which carries the name Linux can keep.
TEST(S3Store, SignsForItsRegionOnItsNamedThread) {
  TempDir dir;
  loopback::Server server([](const loopback::Request&) { return loopback::answer(200); });
  auto store = S3ObjectStore::create(S3Settings{.endpoint = server.url(),
                                                .bucket = "b",
                                                .region = "eu-test-1",
                                                .access_key_id = "key-id",
                                                .secret_access_key = "secret",
                                                .cache_dir = dir / "cache"})
                   .value();
  ASSERT_TRUE(store->exists("k").value());
  std::string authorization = server.requests().at(0).header("authorization");
  EXPECT_TRUE(authorization.starts_with("AWS4-HMAC-SHA256 Credential=key-id/")) << authorization;
  EXPECT_NE(authorization.find("/eu-test-1/s3/aws4_request, "), std::string::npos) << authorization;

  std::vector<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name = read(task.path() / "comm");
    names.push_back(name.substr(0, name.find('\n')));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "dataset-plane-s"), names.end());
}

TEST(S3Store, CacheFolderThatCannotBeCreated) {
  TempDir dir;
  write(dir / "cache", "a file");
  auto made = S3ObjectStore::create(S3Settings{.endpoint = "http://127.0.0.1:1",
                                               .bucket = "b",
                                               .region = "garage",
                                               .access_key_id = "",
                                               .secret_access_key = "",
                                               .cache_dir = dir / "cache" / "x"});
  EXPECT_EQ(made.error().to_string(), "io: Not a directory (os error 20)");
}

}  // namespace

// The system refuses the IO thread when every new thread asks for more stack than there is address
// space; opening the plane then fails with the store's error.
TEST(S3Store, ThreadThatCannotBeStarted) {
  TempDir dir;
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  pthread_attr_t huge;
  pthread_attr_init(&huge);
  ASSERT_EQ(pthread_attr_setstacksize(&huge, std::size_t{1} << 50), 0);
  ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
  auto opened =
      open_plane_from_env(dir.path(), platform::env::from_map({{"S3_ENDPOINT", "http://127.0.0.1:1"}}));
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&saved);
  ASSERT_FALSE(opened.has_value());
  std::string text = opened.error().to_string();
  EXPECT_TRUE(text.starts_with("store: s3: spawn S3 IO thread: ")) << text;
  EXPECT_TRUE(text.ends_with(")") && text.find("(os error ") != std::string::npos) << text;
  EXPECT_TRUE(fs::is_directory(dir / "cache"));
  EXPECT_FALSE(fs::exists(dir / "catalog"));
}
