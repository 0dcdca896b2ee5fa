/*
 * Runs each Request as one libcurl transfer and turns the outcome into a Response or a Failure.
 * Client::send collects and checks the header lines first, then picks proxies from the injected
 * environment, then performs the transfer on the handle it keeps between calls. The small
 * functions above it hold the decisions: which variable names a proxy, which header lines are
 * refused, and which transfer errors count as an answer cut short.
 */
#include "dodozir_avezedi_vid/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "dodozir_avezedi_vid/public_roots.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid::http {

namespace {

using platform::text::ascii_lower;

// The strict size test keeps the colon lookup in range. For "content-type" the colon must stand at
// index 12, so "Content-Type: text/plain" matches and "Content-Typed: x" does not.
bool starts_with_name(std::string_view line, std::string_view lower_name) {
  return line.size() > lower_name.size() && line[lower_name.size()] == ':' &&
         ascii_lower(line.substr(0, lower_name.size())) == lower_name;
}

// A line break would let one header value start another header.
bool splits_header(std::string_view line) {
  return std::ranges::any_of(line, [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

// The first name with a non-empty value wins. A variable set to the empty text counts as unset and
// the search goes on to the next name.
std::optional<std::string> first_set(const platform::env::Lookup& environment,
                                     std::initializer_list<std::string> names) {
  for (const std::string& name : names) {
    auto value = environment(name);
    if (value && !value->empty()) return value;
  }
  return std::nullopt;
}

std::string url_scheme(std::string_view url) {
  const auto end = url.find("://");
  return end == std::string_view::npos ? "http" : ascii_lower(url.substr(0, end));
}

// The proxy for a request to `url`; the empty text means none. The upper-case HTTP_PROXY is read
// too: a desktop program has no CGI request that could plant it.
std::string proxy_for(const platform::env::Lookup& environment, std::string_view url) {
  const std::string scheme = url_scheme(url);
  std::string upper = scheme;
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return first_set(environment, {scheme + "_proxy", upper + "_PROXY", "all_proxy", "ALL_PROXY"}).value_or("");
}

// Failures that cut an answer whose status line had arrived; any other failure (a refused
// redirect included) means no answer came.
bool cut_while_reading(CURLcode code) {
  // A timeout can strike before or after the status line, so this test alone does not settle the
  // stage; send also asks for a status above 0.
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WRITE_ERROR:
      return true;
    default:
      return false;
  }
}

Failure failure(Failure::Stage stage, std::string message) {
  return Failure{stage, platform::text::utf8_lossy(message)};
}

}  // namespace

Client::Client(platform::env::Lookup environment, platform::curl::Limits limits)
    : environment_(std::move(environment)), limits_(limits) {}

// Refusals made before the transfer carry Stage::send, as nothing has gone out yet. The HTTP
// status is tested only to choose a failure's stage, so a completed 404 comes back as a Response.
Exchange Client::send(const Request& request) {
  using Stage = Failure::Stage;
  if (!easy_.get())
    return std::unexpected(failure(Stage::send, "libcurl could not create a transfer handle"));
  platform::curl::HeaderList headers;
  // A name with no value tells libcurl to leave its own header out. `listed` turns false at the
  // first line that cannot be added, and the check after the loop reports it.
  bool listed = headers.add("Expect:");
  bool typed = false;
  for (const std::string& line : request.headers) {
    if (splits_header(line))
      return std::unexpected(failure(Stage::send, "a request header holds a control character"));
    typed = typed || starts_with_name(line, "content-type");
    listed = listed && headers.add(line);
  }
  // libcurl would label a post as a form otherwise.
  if (!typed) listed = listed && headers.add("Content-Type:");
  if (!listed) return std::unexpected(failure(Stage::send, curl_easy_strerror(CURLE_OUT_OF_MEMORY)));

  const std::optional<std::string> no_proxy = first_set(environment_, {"no_proxy", "NO_PROXY"});
  const platform::curl::Transfer transfer{
      .url = request.url,
      .trusted_roots_pem = public_roots_pem(),
      .limits = limits_,
      .proxy = proxy_for(environment_, request.url),
      .headers = &headers,
      .max_body_bytes = max_body_bytes,
  };
  auto outcome = platform::curl::perform(easy_.get(), transfer, [&](platform::curl::Options& options) {
    options.set(CURLOPT_FOLLOWLOCATION, 1L).set(CURLOPT_MAXREDIRS, 10L).set(CURLOPT_UNRESTRICTED_AUTH, 0L);
    if (no_proxy) options.set(CURLOPT_NOPROXY, no_proxy->c_str());
    if (request.method == Method::post) {
      // libcurl does not copy the POSTFIELDS buffer, so request.body must outlive the transfer.
      // The explicit size lets a body with zero bytes go out whole.
      options.set(CURLOPT_POST, 1L)
          .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()))
          .set(CURLOPT_POSTFIELDS, request.body.c_str());
    } else {
      options.set(CURLOPT_HTTPGET, 1L);
    }
  });
  // Tested before the transfer code, so an oversized answer gets its own message whatever code the
  // transfer ended with.
  if (outcome.body_too_long) {
    return std::unexpected(
        failure(Stage::read, "response body exceeds " + std::to_string(max_body_bytes) + " bytes"));
  }
  if (outcome.code != CURLE_OK) {
    // A timeout with status 0 is a send failure, while the same timeout with status 200 is a read
    // failure.
    const bool cut = outcome.status > 0 && cut_while_reading(outcome.code);
    return std::unexpected(Failure{cut ? Stage::read : Stage::send, std::move(outcome.message)});
  }
  return Response{outcome.status, std::move(outcome.body)};
}

}  // namespace dodozir_avezedi_vid::http
