// The shared transfer set-up against loopback servers: every exchange ends, whatever the server
// does, and the body limit holds.
#include "platform/curl_transfer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loopback_http.hpp"

namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;
using testing::Not;

platform::curl::Outcome get(const std::string& url, std::size_t max_body_bytes = 1 << 20) {
  platform::curl::Easy easy;
  const platform::curl::Transfer transfer{
      .url = url, .trusted_roots_pem = {}, .limits = {1s, 1s}, .max_body_bytes = max_body_bytes};
  return platform::curl::perform(easy.get(), transfer, [](platform::curl::Options& options) {
    options.set(CURLOPT_HTTPGET, 1L);
  });
}

TEST(CurlTransfer, EveryExchangeEndsWithinItsLimits) {
  loopback::SilentPort silent;
  loopback::SilentPort unconnectable(loopback::SilentPort::Stage::connect);
  loopback::Server trickle([](const loopback::Request&) {
    // The head arrives, the body never does.
    return loopback::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab"};
  });
  // The code, not libcurl's words for it, which differ between its versions.
  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"no answer", silent.url()},
      {"no connection", unconnectable.url()},
      {"answer stalls", trickle.url()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = get(c.url);
    EXPECT_EQ(outcome.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_THAT(outcome.message, Not(IsEmpty()));
  }
}

TEST(CurlTransfer, BodyLimitStopsTheTransfer) {
  loopback::Server server([](const loopback::Request&) { return loopback::answer(200, std::string(100, 'x')); });
  auto within = get(server.url(), 100);
  EXPECT_EQ(within.code, CURLE_OK);
  EXPECT_EQ(within.status, 200);
  EXPECT_EQ(within.body, std::string(100, 'x'));
  auto beyond = get(server.url(), 99);
  EXPECT_TRUE(beyond.body_too_long);
  EXPECT_EQ(beyond.code, CURLE_WRITE_ERROR);
}

}  // namespace
