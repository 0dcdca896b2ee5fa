// HTTPS to the object store trusts only the carried roots: a loopback server whose certificate
// comes from an authority made here is refused, even when the environment's certificate variables
// name that authority.
#include <gtest/gtest.h>

#include "dataset_publish/s3_store.hpp"
#include "loopback_tls.hpp"
#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;
using loopback::TlsServer;

size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

void expect_refused(const fs::path& dir) {
  TlsServer server(dir);

  // The server and its certificate are sound: a client that trusts the authority is answered.
  CURL* control = curl_easy_init();
  curl_easy_setopt(control, CURLOPT_URL, (server.url() + "/").c_str());
  curl_easy_setopt(control, CURLOPT_CAINFO, (dir / "ca.pem").c_str());
  curl_easy_setopt(control, CURLOPT_PROXY, "");
  curl_easy_setopt(control, CURLOPT_WRITEFUNCTION, discard);
  EXPECT_EQ(curl_easy_perform(control), CURLE_OK);
  curl_easy_cleanup(control);
  EXPECT_EQ(server.handshakes(), 1);

  TempDir cache;
  auto store = S3ObjectStore::create(S3Settings{.endpoint = server.url(),
                                                .bucket = "b",
                                                .region = "garage",
                                                .access_key_id = "",
                                                .secret_access_key = "",
                                                .cache_dir = cache.path()})
                   .value();
  auto got = store->get("k");
  ASSERT_FALSE(got.has_value());
  std::string text = got.error().to_string();
  EXPECT_TRUE(text.starts_with("s3: get_object: DispatchFailure { curl_code: 60, ")) << text;
  auto put = store->put_replace("k", "v");
  ASSERT_FALSE(put.has_value());
  EXPECT_EQ(put.error().to_string(), "s3: dispatch failure");
  EXPECT_EQ(server.handshakes(), 1);
}

TEST(CarriedTrust, RefusesAnAuthorityTheEnvironmentTrusts) {
  if (const char* inner = std::getenv("TV_TLS_TEST_DIR")) {
    expect_refused(inner);
    return;
  }
  TempDir dir;
  ASSERT_TRUE(loopback::make_authority(dir.path()));
  expect_refused(dir.path());

  // Once more in a fresh process whose certificate variables name the authority.
  std::vector<std::string> env = loopback::trusting_environment(dir.path());
  env.push_back("TV_TLS_TEST_DIR=" + dir.path().string());
  EXPECT_TRUE(loopback::rerun_self("CarriedTrust.RefusesAnAuthorityTheEnvironmentTrusts", env))
      << "the inner run failed";
}

}  // namespace
