#include "dataset_publish/s3_http.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "dataset_publish/carried_roots.hpp"
#include "loopback_http.hpp"

namespace {

using namespace dataset_publish;
using namespace dataset_publish::s3_http;

// The "GET Object" example of the AWS Signature Version 4 documentation for S3: its fixed date,
// host, range and empty payload give a known signature.
TEST(S3Signing, ReproducesThePublishedGetObjectExample) {
  loopback::Server server([](const loopback::Request&) { return loopback::answer(200); });
  auto runtime = CurlRuntime::create().value();
  const Signing signing{"us-east-1", "AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
  Request request{.method = Method::get,
                  .url = server.url() + "/test.txt",
                  .body = {},
                  .headers = {"Host: examplebucket.s3.amazonaws.com", "Range: bytes=0-9",
                              "x-amz-date: 20130524T000000Z"}};
  ASSERT_EQ(perform(runtime, signing, request).value().status, 200);
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.header("authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
  EXPECT_EQ(seen.header("x-amz-content-sha256"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A write carries its body's hash, is signed over it, and has no content type of its own.
TEST(S3Signing, PutSignsThePayloadHashAndAddsNoContentType) {
  loopback::Server server([](const loopback::Request&) { return loopback::answer(200); });
  auto runtime = CurlRuntime::create().value();
  Request request{.method = Method::put, .url = server.url() + "/b/k", .body = "hello", .headers = {}};
  ASSERT_EQ(perform(runtime, Signing{"garage", "id", "secret"}, request).value().status, 200);
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.body, "hello");
  EXPECT_EQ(seen.header("x-amz-content-sha256"),
            "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
  EXPECT_EQ(seen.header("content-type"), "");
  EXPECT_NE(seen.header("authorization")
                .find("/garage/s3/aws4_request, "
                      "SignedHeaders=host;x-amz-content-sha256;x-amz-date,"),
            std::string::npos);
}

// Keys name objects verbatim: dot segments reach the service unfolded, and the signature covers
// the path as it went, not the folded one ("/up/x").
TEST(S3Signing, PathGoesAsItIs) {
  loopback::Server server([](const loopback::Request&) { return loopback::answer(200); });
  auto runtime = CurlRuntime::create().value();
  Request request{.method = Method::head, .url = object_url(server.url(), "b", "../up/./x"), .body = {},
                  .headers = {"x-amz-date: 20130524T000000Z"}};
  ASSERT_EQ(perform(runtime, Signing{"r", "id", "secret"}, request).value().status, 200);
  request.url = server.url() + "/up/x";
  ASSERT_EQ(perform(runtime, Signing{"r", "id", "secret"}, request).value().status, 200);
  const auto seen = server.requests();
  EXPECT_EQ(seen.at(0).target, "/b/../up/./x");
  EXPECT_NE(seen.at(0).header("authorization"), seen.at(1).header("authorization"));
}

// The region is signed exactly as given, blanks included; one that libcurl would read as another
// scope, or that would break the header, is refused before any request.
TEST(S3Signing, RegionIsSignedAsGivenOrRefused) {
  loopback::Server server([](const loopback::Request&) { return loopback::answer(200); });
  auto runtime = CurlRuntime::create().value();
  auto exchange = [&](std::string region, std::string key_id) {
    Request request{.method = Method::get, .url = server.url() + "/b/k", .body = {}, .headers = {}};
    return perform(runtime, Signing{std::move(region), std::move(key_id), "secret"}, request);
  };
  for (std::string region : {std::string(" eu "), std::string(64, 'r')}) {
    ASSERT_TRUE(exchange(region, "id").has_value()) << region;
    EXPECT_NE(server.requests().back().header("authorization").find("/" + region + "/s3/aws4_request, "),
              std::string::npos)
        << region;
  }
  const std::size_t sent = server.requests().size();
  const std::string region_refused =
      "the region cannot sign a request: it must have 1 to 64 bytes, no \":\" and no control character";
  const std::pair<std::string, std::string> refused[] = {
      {"", region_refused},
      {"eu:s3", region_refused},
      {std::string(65, 'r'), region_refused},
      {"eu\r\nX-Injected: 1", region_refused},
  };
  for (const auto& [region, message] : refused) {
    auto failed = exchange(region, "id");
    ASSERT_FALSE(failed.has_value()) << region;
    EXPECT_EQ(failed.error().kind, TransportError::Kind::construction);
    EXPECT_EQ(failed.error().message, message);
  }
  auto key_id = exchange("eu", "id\nX-Injected: 1");
  ASSERT_FALSE(key_id.has_value());
  EXPECT_EQ(key_id.error().debug(),
            "ConstructionFailure { message: \"the access key id cannot sign a request: it holds a control "
            "character\" }");
  EXPECT_EQ(server.requests().size(), sent);
}

TEST(S3Keys, PercentEncodedPathStyleUrls) {
  struct Row {
    std::string key;
    std::string path;
  };
  const Row rows[] = {
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"what?x=1", "what%3Fx%3D1"},
      {"frag#1", "frag%231"},
      {"100%", "100%25"},
      {"caf\xc3\xa9/\xe2\x82\xac", "caf%C3%A9/%E2%82%AC"},
      {"day/2026-07-21/run_1.ndjson~", "day/2026-07-21/run_1.ndjson~"},
      {"../up/./x", "../up/./x"},  // sent as it is: no dot-segment folding
  };
  for (const auto& row : rows) {
    EXPECT_EQ(object_url("http://127.0.0.1:9000", "bucket", row.key),
              "http://127.0.0.1:9000/bucket/" + row.path)
        << row.key;
  }
  EXPECT_EQ(object_url("https://s3.test/base/", " b/c ", "k"), "https://s3.test/base/%20b%2Fc%20/k");
}

TEST(S3Errors, CodeAndMessageOfAnErrorBody) {
  auto fields = service_error_fields(
      "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code><Message>Don&#x27;t &amp; &lt;stop&gt; "
      "&#233;&bogus;&amp &#x1F600;&#x10FFFF;&#x110000;</Message><Resource>/b/k</Resource></Error>");
  EXPECT_EQ(fields.code, "AccessDenied");
  EXPECT_EQ(fields.message, "Don't & <stop> \xc3\xa9&bogus;&amp \xf0\x9f\x98\x80\xf4\x8f\xbf\xbf&#x110000;");
  auto none = service_error_fields("");
  EXPECT_EQ(none.code, std::nullopt);
  EXPECT_EQ(none.message, std::nullopt);
}

TEST(CarriedRoots, ExactlyTheTwoIsrgRoots) {
  std::string_view pem = carried_roots_pem();
  EXPECT_TRUE(pem.starts_with("# "));
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  std::vector<std::string> subjects;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    char name[256];
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof name);
    subjects.emplace_back(name);
    X509_free(cert);
  }
  BIO_free(bio);
  EXPECT_EQ(subjects, (std::vector<std::string>{"ISRG Root X1", "ISRG Root X2"}));
}

}  // namespace
