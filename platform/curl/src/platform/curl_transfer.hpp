#pragma once
// One HTTP exchange over libcurl as every client of the program makes it: only http and https are
// spoken, TLS (to the server and to a proxy) trusts only the roots the client carries, connecting
// is bounded and a stalled transfer fails, the answer's body is collected up to a limit, and
// libcurl's error text is made valid UTF-8. Each client sets its own options (method, redirects,
// proxy rules, signing) on top.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace platform::curl {

// An easy handle; keeping one keeps its connection cache, so connections and their TLS sessions
// serve the next exchange.
class Easy {
 public:
  Easy() : easy_(curl_easy_init()) {}
  Easy(Easy&& other) noexcept : easy_(std::exchange(other.easy_, nullptr)) {}
  Easy& operator=(Easy&&) = delete;
  ~Easy() {
    if (easy_) curl_easy_cleanup(easy_);
  }
  // Null when libcurl could not create one.
  CURL* get() const { return easy_; }

 private:
  CURL* easy_;
};

// A header list that frees itself.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list_); }

  // False when libcurl could not grow the list; the lines added before stay.
  bool add(const std::string& line);
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Options set one after the other; the first that libcurl refuses is kept and the rest are skipped.
class Options {
 public:
  explicit Options(CURL* easy) : easy_(easy) {}
  template <class Value>
  Options& set(CURLoption name, Value value) {
    if (code_ == CURLE_OK) code_ = curl_easy_setopt(easy_, name, value);
    return *this;
  }
  CURLcode code() const { return code_; }

 private:
  CURL* easy_;
  CURLcode code_ = CURLE_OK;
};

// Every request ends: connecting (TLS handshake included) gives up after `connect`, and a transfer
// that moves under one byte a second for `stall` fails.
struct Limits {
  std::chrono::milliseconds connect;
  std::chrono::seconds stall;
};

struct Transfer {
  std::string url;
  std::string_view trusted_roots_pem;  // the only authorities TLS trusts, server and proxy alike
  Limits limits;
  std::string proxy;  // empty: none (libcurl never looks for one in the environment)
  const HeaderList* headers = nullptr;
  std::size_t max_body_bytes = std::numeric_limits<std::size_t>::max();
};

struct Outcome {
  CURLcode code = CURLE_OK;
  long status = 0;  // 0 until a status line arrived
  std::string body;
  bool body_too_long = false;  // the body passed `max_body_bytes`, which stopped the transfer
  std::string message;         // libcurl's text for a failure, valid UTF-8, quoting little of the input
};

// Runs one exchange on `easy`, after `own` has set the client's own options. The handle is reset
// first (so nothing of an earlier exchange remains but its live connections) and keeps no pointer
// into this call afterwards.
Outcome perform(CURL* easy, const Transfer& transfer, const std::function<void(Options&)>& own);

}  // namespace platform::curl
