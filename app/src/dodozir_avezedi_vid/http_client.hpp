#pragma once
// The registry's HTTP client: one libcurl handle whose connections serve every request of one
// call. It speaks only http and https, trusts only the public roots the program carries, follows
// at most 10 redirects (never carrying a request's Authorization to another host, port or scheme),
// sends no User-Agent, no "Expect: 100-continue" and no Content-Type of its own, takes its proxies
// from the given environment, reads at most `max_body_bytes` of an answer, and gives up on a
// connection or a transfer that stalls within the given limits.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/curl_transfer.hpp"
#include "platform/env.hpp"

namespace dodozir_avezedi_vid::http {

inline constexpr std::size_t max_body_bytes = 16 * 1024 * 1024;

enum class Method { get, post };

struct Request {
  Method method = Method::get;
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines
  std::string body;                  // sent with a post
};

struct Response {
  long status = 0;
  std::string body;  // raw bytes
};

struct Failure {
  // `send`: no answer arrived; `read`: the status line arrived but the body could not be read.
  enum class Stage { send, read };
  Stage stage = Stage::send;
  std::string message;
};

using Exchange = std::expected<Response, Failure>;

class Client {
 public:
  // Proxies come from `environment`: "{scheme}_proxy", then "{SCHEME}_PROXY", then "all_proxy"
  // and "ALL_PROXY", with exceptions from "no_proxy" or "NO_PROXY"; the process's own variables
  // are never read.
  Client(platform::env::Lookup environment, platform::curl::Limits limits);

  Exchange send(const Request& request);

 private:
  platform::curl::Easy easy_;
  platform::env::Lookup environment_;
  platform::curl::Limits limits_;
};

}  // namespace dodozir_avezedi_vid::http
