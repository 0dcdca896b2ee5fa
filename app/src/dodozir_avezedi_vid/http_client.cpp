#include "dodozir_avezedi_vid/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <new>
#include <string_view>

#include "dodozir_avezedi_vid/public_roots.hpp"
#include "platform/curl_header_list.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid::http {

namespace {

using platform::text::ascii_lower;

struct Sink {
  std::string body;
  bool too_long = false;
};

// A libcurl callback: no exception may cross it. Returning less than it was given stops the
// transfer with a write error.
size_t collect_body(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<Sink*>(target);
  const size_t n = size * count;
  if (n > max_body_bytes - sink->body.size()) {
    sink->too_long = true;
    return 0;
  }
  try {
    sink->body.append(data, n);
    return n;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool starts_with_name(std::string_view line, std::string_view lower_name) {
  return line.size() > lower_name.size() && line[lower_name.size()] == ':' &&
         ascii_lower(line.substr(0, lower_name.size())) == lower_name;
}

// A line break would let one header value start another header.
bool splits_header(std::string_view line) {
  return std::ranges::any_of(line, [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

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
  switch (code) {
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

Client::Client(platform::env::Lookup environment)
    : easy_(curl_easy_init()), environment_(std::move(environment)) {}

Client::~Client() {
  if (easy_) curl_easy_cleanup(easy_);
}

Exchange Client::send(const Request& request) {
  using Stage = Failure::Stage;
  if (!easy_) return std::unexpected(failure(Stage::send, "libcurl could not create a transfer handle"));
  platform::CurlHeaderList headers;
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

  curl_easy_reset(easy_);  // keeps the live connections, forgets every option
  const std::string_view roots = public_roots_pem();
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
  const std::string proxy = proxy_for(environment_, request.url);
  const std::optional<std::string> no_proxy = first_set(environment_, {"no_proxy", "NO_PROXY"});
  Sink sink;
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURLcode code = CURLE_OK;
  auto option = [&](CURLoption name, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy_, name, value);
  };
  option(CURLOPT_ERRORBUFFER, error_buffer);
  option(CURLOPT_NOSIGNAL, 1L);
  option(CURLOPT_URL, request.url.c_str());
  option(CURLOPT_PROTOCOLS_STR, "http,https");
  option(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  option(CURLOPT_FOLLOWLOCATION, 1L);
  option(CURLOPT_MAXREDIRS, 10L);
  option(CURLOPT_UNRESTRICTED_AUTH, 0L);
  option(CURLOPT_PROXY, proxy.c_str());  // never libcurl's own reading of the process environment
  if (no_proxy) option(CURLOPT_NOPROXY, no_proxy->c_str());
  option(CURLOPT_CAINFO, static_cast<char*>(nullptr));
  option(CURLOPT_CAPATH, static_cast<char*>(nullptr));
  option(CURLOPT_CAINFO_BLOB, &blob);
  option(CURLOPT_PROXY_CAINFO, static_cast<char*>(nullptr));
  option(CURLOPT_PROXY_CAPATH, static_cast<char*>(nullptr));
  option(CURLOPT_PROXY_CAINFO_BLOB, &blob);
  option(CURLOPT_SSL_VERIFYPEER, 1L);
  option(CURLOPT_SSL_VERIFYHOST, 2L);
  option(CURLOPT_HTTPHEADER, headers.get());
  option(CURLOPT_WRITEFUNCTION, collect_body);
  option(CURLOPT_WRITEDATA, &sink);
  if (request.method == Method::post) {
    option(CURLOPT_POST, 1L);
    option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    option(CURLOPT_POSTFIELDS, request.body.c_str());
  } else {
    option(CURLOPT_HTTPGET, 1L);
  }
  if (code == CURLE_OK) code = curl_easy_perform(easy_);
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  // The handle outlives this frame and must not keep pointers into it.
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  if (sink.too_long) {
    return std::unexpected(
        failure(Stage::read, "response body exceeds " + std::to_string(max_body_bytes) + " bytes"));
  }
  if (code != CURLE_OK) {
    return std::unexpected(failure(status > 0 && cut_while_reading(code) ? Stage::read : Stage::send,
                                   *error_buffer ? error_buffer : curl_easy_strerror(code)));
  }
  return Response{status, std::move(sink.body)};
}

}  // namespace dodozir_avezedi_vid::http
