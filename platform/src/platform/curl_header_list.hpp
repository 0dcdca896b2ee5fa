#pragma once
// A libcurl header list that frees itself. Header-only: only code that already links libcurl
// includes it.

#include <curl/curl.h>

#include <string>

namespace platform {

class CurlHeaderList {
 public:
  CurlHeaderList() = default;
  CurlHeaderList(const CurlHeaderList&) = delete;
  CurlHeaderList& operator=(const CurlHeaderList&) = delete;
  ~CurlHeaderList() { curl_slist_free_all(list_); }

  // False when libcurl could not grow the list; the lines added before stay.
  bool add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (grown) list_ = grown;
    return grown != nullptr;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace platform
