#pragma once
// The wire side of the S3-compatible store: one libcurl easy handle owned by the store's IO thread,
// path-style object URLs, signed PUT, GET and HEAD exchanges, and the fields of an S3 error answer.

#include <curl/curl.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataset_publish/sigv4.hpp"
#include "platform/curl_transfer.hpp"

namespace dataset_publish::s3_http {

// The IO thread's runtime: one easy handle, whose connection cache lets connections and their TLS
// sessions serve the next request.
class CurlRuntime {
 public:
  static std::expected<CurlRuntime, std::string> create();
  CURL* easy() const { return easy_.get(); }

 private:
  explicit CurlRuntime(platform::curl::Easy easy) : easy_(std::move(easy)) {}
  platform::curl::Easy easy_;
};

using sigv4::Signing;

enum class Method { get, put, head };

inline constexpr long default_stall_seconds = 30;

struct Request {
  Method method = Method::get;
  std::string url;
  std::string body;  // sent with a put
  // Further header lines; the store's own requests need none.
  std::vector<std::string> headers;
  // The transfer fails when it moves under one byte a second for this many seconds.
  long stall_seconds = default_stall_seconds;
};

struct Response {
  long status = 0;
  std::string body;
};

// A failure before a complete answer, in the kinds an S3 client tells apart.
struct TransportError {
  enum class Kind { construction, timeout, dispatch, response };
  Kind kind = Kind::dispatch;
  std::optional<int> curl_code;  // none when the request was refused before reaching libcurl
  std::string message;
  long status = 0;  // the answer's status when its head had arrived

  // "failed to construct request", "request has timed out", "dispatch failure", "response error".
  std::string kind_text() const;
  // E.g. DispatchFailure { curl_code: 7, message: "Couldn't connect to server" }.
  std::string debug() const;
};

using Exchange = std::expected<Response, TransportError>;

// Runs one exchange on the runtime's handle, signed with AWS Signature Version 4. Only http and
// https are spoken, TLS trusts only the carried roots, the path is sent as it is, no proxy is used,
// and connecting gives up after `connect_timeout`.
inline constexpr std::chrono::milliseconds connect_timeout{10'000};
Exchange perform(CurlRuntime& runtime, const Signing& signing, const Request& request);

// Path-style: the endpoint without its trailing "/", then "/{bucket}/{key}", both encoded.
std::string object_url(std::string_view endpoint, std::string_view bucket, std::string_view key);

// The Code and Message of an S3 XML error body, each none when absent.
struct ServiceErrorFields {
  std::optional<std::string> code;
  std::optional<std::string> message;
};
ServiceErrorFields service_error_fields(std::string_view body);

}  // namespace dataset_publish::s3_http
