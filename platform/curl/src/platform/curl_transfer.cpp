#include "platform/curl_transfer.hpp"

#include <new>

#include "platform/text.hpp"

namespace platform::curl {

namespace {

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool too_long = false;
};

// A libcurl callback: no exception may cross it. Returning less than it was given stops the
// transfer with a write error.
size_t collect_body(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<Sink*>(target);
  const size_t n = size * count;
  if (n > sink->limit - sink->body.size()) {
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

// libcurl's text quotes the host, the proxy or the URL it was given. Its own words are short, so a
// longer word came from the input and is cut as every error cuts what it quotes; the rest stays
// libcurl's, made valid UTF-8.
std::string with_bounded_words(std::string_view message) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = message.find(' ', start);
    out += text::excerpt(message.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    out += ' ';
    start = end + 1;
  }
}

void set_shared_options(Options& options, const Transfer& transfer, curl_blob& roots, Sink& sink,
                        char* error_buffer) {
  options.set(CURLOPT_ERRORBUFFER, error_buffer)
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_URL, transfer.url.c_str())
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_PROXY, transfer.proxy.c_str())
      .set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.limits.connect.count()))
      .set(CURLOPT_LOW_SPEED_LIMIT, 1L)
      .set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(transfer.limits.stall.count()))
      .set(CURLOPT_CAINFO, static_cast<char*>(nullptr))
      .set(CURLOPT_CAPATH, static_cast<char*>(nullptr))
      .set(CURLOPT_CAINFO_BLOB, &roots)
      .set(CURLOPT_PROXY_CAINFO, static_cast<char*>(nullptr))
      .set(CURLOPT_PROXY_CAPATH, static_cast<char*>(nullptr))
      .set(CURLOPT_PROXY_CAINFO_BLOB, &roots)
      .set(CURLOPT_SSL_VERIFYPEER, 1L)
      .set(CURLOPT_SSL_VERIFYHOST, 2L)
      .set(CURLOPT_HTTPHEADER, transfer.headers ? transfer.headers->get() : nullptr)
      .set(CURLOPT_WRITEFUNCTION, collect_body)
      .set(CURLOPT_WRITEDATA, &sink);
}

}  // namespace

bool HeaderList::add(const std::string& line) {
  curl_slist* grown = curl_slist_append(list_, line.c_str());
  if (grown) list_ = grown;
  return grown != nullptr;
}

Outcome perform(CURL* easy, const Transfer& transfer, const std::function<void(Options&)>& own) {
  curl_easy_reset(easy);
  curl_blob roots{const_cast<char*>(transfer.trusted_roots_pem.data()), transfer.trusted_roots_pem.size(),
                  CURL_BLOB_COPY};
  Sink sink{.body = {}, .limit = transfer.max_body_bytes, .too_long = false};
  char error_buffer[CURL_ERROR_SIZE] = {};
  Options options(easy);
  set_shared_options(options, transfer, roots, sink, error_buffer);
  own(options);
  CURLcode code = options.code();
  if (code == CURLE_OK) code = curl_easy_perform(easy);
  Outcome outcome;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.status);
  // The handle outlives this frame and must not keep pointers into it.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  outcome.code = code;
  outcome.body = std::move(sink.body);
  outcome.body_too_long = sink.too_long;
  if (code != CURLE_OK)
    outcome.message = with_bounded_words(*error_buffer ? error_buffer : curl_easy_strerror(code));
  return outcome;
}

}  // namespace platform::curl
