#pragma once
// AWS Signature Version 4 for S3, on OpenSSL's HMAC. The request is signed exactly as it is sent:
// S3 paths are neither normalised nor encoded again, so the path is the one on the wire.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dataset_publish::sigv4 {

// Static credentials and the region of the signature scope; the service is always "s3". The keys
// are secrets: nothing here ever renders them.
struct Signing {
  std::string region;
  std::string access_key_id;
  std::string secret_access_key;
};

struct Header {
  std::string name;  // any case
  std::string value;
};

// What the signature covers. Every header given is signed, host and x-amz-date among them.
struct Target {
  std::string_view method;        // "GET", "PUT", "HEAD"
  std::string_view path;          // as sent, already percent-encoded
  std::string_view query;         // as sent, without its "?"; empty when there is none
  std::vector<Header> headers;
  std::string_view payload_hash;  // lower-case hex SHA-256 of the body
  std::string_view date_time;     // ISO 8601 basic, e.g. 20130524T000000Z
};

// The value of the Authorization header.
std::string authorization(const Target& target, const Signing& signing);

// The current time as x-amz-date writes it.
std::string date_time_now();

}  // namespace dataset_publish::sigv4
