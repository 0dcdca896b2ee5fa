/*
 * Signs an S3 request, sends it through libcurl and returns either the response or a classified
 * transport failure. The URL is parsed first, because the signature has to cover the same host,
 * path and query that libcurl will send. The header lines are then built and signed together, and
 * the body is streamed from a view of the request. The remaining helpers build object URLs and
 * pull the code and message out of XML error bodies.
 */
#include "dataset_publish/s3_http.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "dataset_publish/carried_roots.hpp"
#include "platform/digest.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace dataset_publish::s3_http {

namespace {

using Kind = TransportError::Kind;

// The part of the body still to be sent. It is only a view, so the request body must outlive the
// transfer.
struct Upload {
  std::string_view rest;
};

// A libcurl callback: no exception may cross it.
size_t send_body(char* buffer, size_t size, size_t count, void* source) {
  auto* upload = static_cast<Upload*>(source);
  // Copies what fits and drops it from the view: a 100000-byte body with a 65536-byte buffer goes
  // out as 65536 and then 34464 bytes. Once the view is empty the result is 0, which libcurl takes
  // as the end of the upload.
  size_t n = std::min(size * count, upload->rest.size());
  std::memcpy(buffer, upload->rest.data(), n);
  upload->rest.remove_prefix(n);
  return n;
}

// The listed codes decide by themselves, whatever the status. For the others a status above 0
// shows that the server had begun to answer: CURLE_COULDNT_CONNECT with status 0 is a dispatch
// failure, while CURLE_SEND_ERROR after a 403 is a response failure.
Kind classify(CURLcode code, long status) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
      return Kind::construction;
    case CURLE_OPERATION_TIMEDOUT:
      return Kind::timeout;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WRITE_ERROR:
      return Kind::response;
    default:
      return status > 0 ? Kind::response : Kind::dispatch;
  }
}

TransportError curl_failure(CURLcode code, std::string message, long status) {
  return TransportError{
      .kind = classify(code, status),
      .curl_code = static_cast<int>(code),
      .message = std::move(message),
      .status = status,
  };
}

bool has_control(std::string_view text) {
  // The unsigned parameter matters: where char is signed, UTF-8 bytes from 0x80 up would be
  // negative and count as control characters.
  return std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A scope's region has 1 to 64 bytes and no ":", as S3 services name theirs; the region and the key
// id go into the Authorization header, which a line break would split.
std::optional<std::string> unsignable(const Signing& signing) {
  const std::string_view region = signing.region;
  if (region.empty() || region.size() > 64 || region.find(':') != std::string_view::npos ||
      has_control(region)) {
    return "the region cannot sign a request: it must have 1 to 64 bytes, no \":\" and no control "
           "character";
  }
  if (has_control(signing.access_key_id))
    return "the access key id cannot sign a request: it holds a control character";
  return std::nullopt;
}

struct SignedUrl {
  std::string host;  // with its port unless that is the scheme's own, as libcurl sends it
  std::string path;
  std::string query;
};

// The parts of the URL the signature covers, read as libcurl sends them: the path as it is.
std::optional<SignedUrl> signed_url(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  // Without CURLU_PATH_AS_IS a path such as "/a/../b" would be signed as "/b" but sent unchanged,
  // and the signature would not match. CURLU_NON_SUPPORT_SCHEME lets schemes this libcurl cannot
  // transfer pass the parser, so the transfer is what refuses them.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                              CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK)
    return std::nullopt;
  auto part = [&](CURLUPart which, unsigned int flags) {
    char* text = nullptr;
    std::string out;
    // A part the URL lacks, such as its query, returns an error code and becomes an empty string;
    // curl_free accepts the null pointer left then.
    if (curl_url_get(parsed.get(), which, &text, flags) == CURLUE_OK) out = text;
    curl_free(text);
    return out;
  };
  SignedUrl out{part(CURLUPART_HOST, 0), part(CURLUPART_PATH, 0), part(CURLUPART_QUERY, 0)};
  // The flag hides a port equal to the scheme's default: https with port 443 signs the bare host,
  // http with port 9000 signs the host followed by ":9000".
  const std::string port = part(CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  if (!port.empty()) out.host += ":" + port;
  if (out.path.empty()) out.path = "/";
  return out;
}

const char* method_name(Method method) {
  switch (method) {
    case Method::get:
      return "GET";
    case Method::head:
      return "HEAD";
    case Method::put:
      return "PUT";
  }
  return "GET";
}

// The header lines the request is sent with, the signature's own among them. A date or host line
// the caller gives is the one signed and sent.
std::vector<std::string> signed_header_lines(const Request& request, const SignedUrl& url,
                                             const Signing& signing) {
  // Hashes the same bytes that send_body later streams; a request without a body gets the hash of
  // empty input.
  const std::string payload_hash = platform::digest::sha256_hex(request.body);
  std::vector<std::string> lines{"x-amz-content-sha256: " + payload_hash};
  lines.insert(lines.end(), request.headers.begin(), request.headers.end());
  sigv4::Target target{.method = method_name(request.method),
                       .path = url.path,
                       .query = url.query,
                       .headers = {},
                       .payload_hash = payload_hash,
                       .date_time = {}};
  // Splits at the first colon only, so a host value keeps its port. A line without a colon becomes
  // a name with an empty value.
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    target.headers.push_back({line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 1)});
  }
  // Expects a lower-case name. It searches anew on each call because the push_back calls below can
  // invalidate earlier iterators.
  auto given = [&](std::string_view name) {
    return std::ranges::find_if(target.headers, [&](const sigv4::Header& header) {
      return platform::text::ascii_lower(header.name) == name;
    });
  };
  // Added to the signed headers but not to the lines, since libcurl writes the host line itself.
  if (given("host") == target.headers.end()) target.headers.push_back({"host", url.host});
  std::string date_time = sigv4::date_time_now();
  if (auto date = given("x-amz-date"); date != target.headers.end()) {
    // The value still has the space that follows the colon, which must not get into the signing
    // time.
    date_time = platform::text::trim(date->value);
  } else {
    target.headers.push_back({"x-amz-date", date_time});
    lines.push_back("x-amz-date: " + date_time);
  }
  target.date_time = date_time;
  // Comes last because the signature covers every header collected above; this line is not itself
  // signed.
  lines.push_back("Authorization: " + sigv4::authorization(target, signing));
  return lines;
}

// The store's own options on top of the shared ones: the path as it is, the method.
void set_own_options(platform::curl::Options& options, const Request& request, Upload& upload) {
  // Has to agree with the CURLU_PATH_AS_IS used when the signed path was read.
  options.set(CURLOPT_PATH_AS_IS, 1L);
  switch (request.method) {
    case Method::get:
      options.set(CURLOPT_HTTPGET, 1L);
      break;
    case Method::head:
      options.set(CURLOPT_NOBODY, 1L);
      break;
    case Method::put:
      // An upload rather than post fields, so that no content type is added; the payload is
      // signed with the hash given in x-amz-content-sha256.
      options.set(CURLOPT_UPLOAD, 1L)
          .set(CURLOPT_READFUNCTION, send_body)
          .set(CURLOPT_READDATA, &upload)
          .set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      break;
  }
}

// The character a reference such as "amp", "#39" or "#x27" stands for; none when it is not one.
std::optional<char32_t> entity_value(std::string_view name) {
  if (name == "amp") return U'&';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  bool hex = name[1] == 'x' || name[1] == 'X';
  std::string_view digits = name.substr(hex ? 2 : 1);
  // Six digits at most keep the value within 0xFFFFFF, so the loop cannot overflow. A bare "#x"
  // has no digits and is refused.
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  char32_t value = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
    if (digit < 0) return std::nullopt;
    // For "#x27" the value goes from 0 to 2 and then to 2 * 16 + 7 = 39, the apostrophe.
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  // Zero, surrogates and values past the last code point are not accepted as characters, so their
  // references stay as written.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

std::string xml_text(std::string_view raw) {
  // The longest reference ("&#x10FFFF;") bounds the search for its ";", so that a body full of "&"
  // is still read in linear time.
  constexpr std::size_t longest_reference = 10;
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // In "a&amp;b" the "&" is at 1 and the ";" is found at offset 4, so end becomes 5 and the name
    // is the three bytes from 2. The scan then resumes at "b".
    std::size_t end = raw[i] == '&' ? raw.substr(i, longest_reference).find(';') : std::string_view::npos;
    if (end != std::string_view::npos) end += i;
    auto value = end == std::string_view::npos ? std::nullopt : entity_value(raw.substr(i + 1, end - i - 1));
    // An unknown reference such as "&foo;" is copied byte by byte. Decoded text is not scanned
    // again, so "&amp;lt;" gives "&lt;".
    if (!value) {
      out += raw[i];
      continue;
    }
    platform::text::append_utf8(out, *value);
    i = end;
  }
  return platform::text::utf8_lossy(out);
}

// Takes the first element of that name at any depth, and only when its opening tag has no
// attributes. An empty element gives an empty string, a missing or unclosed one gives none.
std::optional<std::string> element_text(std::string_view body, std::string_view name) {
  std::string open = "<" + std::string(name) + ">";
  std::string close = "</" + std::string(name) + ">";
  std::size_t start = body.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  start += open.size();
  std::size_t end = body.find(close, start);
  if (end == std::string_view::npos) return std::nullopt;
  return xml_text(body.substr(start, end - start));
}

}  // namespace

std::expected<CurlRuntime, std::string> CurlRuntime::create() {
  platform::curl::Easy easy;
  if (!easy.get()) return std::unexpected("libcurl could not create a transfer handle");
  return CurlRuntime(std::move(easy));
}

std::string TransportError::kind_text() const {
  switch (kind) {
    case Kind::construction:
      return "failed to construct request";
    case Kind::timeout:
      return "request has timed out";
    case Kind::dispatch:
      return "dispatch failure";
    case Kind::response:
      return "response error";
  }
  return "dispatch failure";
}

std::string TransportError::debug() const {
  // Indexed by the numeric value of the kind, so the names must keep the order of the enumerators,
  // and a new kind needs an entry here.
  static constexpr const char* names[] = {"ConstructionFailure", "TimeoutError", "DispatchFailure",
                                          "ResponseError"};
  std::string out = names[static_cast<int>(kind)];
  out += " { ";
  // The code is absent when the request was refused before libcurl was involved, and a status of 0
  // is left out. A broken read may give: ResponseError { curl_code: 56, status: 200, message:
  // "..." }.
  if (curl_code) out += "curl_code: " + std::to_string(*curl_code) + ", ";
  if (status > 0) out += "status: " + std::to_string(status) + ", ";
  out += "message: ";
  platform::json_text::append_quoted(out, message);
  out += " }";
  return out;
}

Exchange perform(CurlRuntime& runtime, const Signing& signing, const Request& request) {
  if (auto refused = unsignable(signing)) {
    return std::unexpected(
        TransportError{.kind = Kind::construction, .curl_code = std::nullopt, .message = *refused});
  }
  // An unreadable URL is reported with libcurl's own malformed-URL code, so it classifies as a
  // construction failure like one found during a transfer.
  const auto url = signed_url(request.url);
  if (!url) {
    return std::unexpected(
        curl_failure(CURLE_URL_MALFORMAT, curl_easy_strerror(CURLE_URL_MALFORMAT), 0));
  }
  platform::curl::HeaderList headers;
  bool listed = true;
  // After one failed add the rest are skipped, and the request is given up below, because a
  // partial list could lack headers the signature covers.
  for (const std::string& line : signed_header_lines(request, *url, signing))
    listed = listed && headers.add(line);
  if (!listed)
    return std::unexpected(curl_failure(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), 0));

  // The options hold pointers to this object and to the header list, so both stay in this scope
  // until the transfer has returned.
  Upload upload{request.body};
  const platform::curl::Transfer transfer{
      .url = request.url,
      .trusted_roots_pem = carried_roots_pem(),
      .limits = {connect_timeout, std::chrono::seconds(request.stall_seconds)},
      .proxy = "",  // proxy variables of the environment are not followed
      .headers = &headers,
  };
  auto outcome = platform::curl::perform(runtime.easy(), transfer, [&](platform::curl::Options& options) {
    set_own_options(options, request, upload);
  });
  // Only libcurl's own result counts as a failure here. When it reports success, an HTTP status
  // such as 404 is returned as a Response for the caller to judge.
  if (outcome.code != CURLE_OK)
    return std::unexpected(curl_failure(outcome.code, std::move(outcome.message), outcome.status));
  return Response{outcome.status, std::move(outcome.body)};
}

std::string object_url(std::string_view endpoint, std::string_view bucket, std::string_view key) {
  // Drops one trailing slash, since the join below adds its own and a doubled slash would be
  // signed and sent as it is.
  if (endpoint.ends_with('/')) endpoint.remove_suffix(1);
  using platform::text::percent_encode;
  return std::string(endpoint) + "/" + percent_encode(bucket, false) + "/" + percent_encode(key, true);
}

ServiceErrorFields service_error_fields(std::string_view body) {
  // Each field is looked up separately, so a body that is empty or not XML simply gives none for
  // both.
  return {element_text(body, "Code"), element_text(body, "Message")};
}

}  // namespace dataset_publish::s3_http
