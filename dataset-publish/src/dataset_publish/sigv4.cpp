/*
 * Computes the Authorization header that proves a request to S3 was made by the holder of the
 * secret key. `authorization` first reduces the method, path, query, headers and body hash to one
 * canonical text, then signs the digest of that text with a key derived for the day, region and
 * service. The service repeats the same steps on what it receives, so a single differing byte in
 * the canonical text makes it refuse the request. `date_time_now` supplies the timestamp in the
 * form the signature expects.
 */
#include "dataset_publish/sigv4.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

#include "platform/digest.hpp"
#include "platform/text.hpp"

namespace dataset_publish::sigv4 {

namespace {

// A header value as it is signed: no blanks around it and runs of blanks inside made one space.
std::string signed_value(std::string_view value) {
  // Leading blanks are skipped while `out` is empty, and a blank after a space is dropped. For "
  // a \t b " the loop leaves "a b " and the final step removes the last space, giving "a b".
  std::string out;
  for (char c : value) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct CanonicalHeaders {
  std::string lines;  // "name:value\n" for each, by name
  std::string names;  // "name;name"
};

CanonicalHeaders canonical_headers(const std::vector<Header>& headers) {
  // The map sorts the names and brings repeated ones together, both of which the canonical form
  // requires. Headers "X-A: 1" and "x-a: 2" become the single line "x-a:1,2".
  std::map<std::string, std::string> by_name;
  for (const Header& header : headers) {
    std::string& value = by_name[platform::text::ascii_lower(header.name)];
    if (!value.empty()) value += ',';
    value += signed_value(header.value);
  }
  CanonicalHeaders out;
  for (const auto& [name, value] : by_name) {
    out.lines += name + ":" + value + "\n";
    if (!out.names.empty()) out.names += ';';
    out.names += name;
  }
  return out;
}

// The query's parameters sorted, each with its "=", their encoding kept as sent.
std::string canonical_query(std::string_view query) {
  // For "b=2&a" the pieces are "b=2" and "a=", which sort and join to "a=&b=2".
  std::vector<std::string> parameters;
  for (std::size_t start = 0; start < query.size();) {
    std::size_t end = std::min(query.find('&', start), query.size());
    std::string parameter(query.substr(start, end - start));
    if (parameter.find('=') == std::string::npos) parameter += '=';
    parameters.push_back(std::move(parameter));
    start = end + 1;
  }
  std::ranges::sort(parameters);
  std::string out;
  for (const std::string& parameter : parameters) out += (out.empty() ? "" : "&") + parameter;
  return out;
}

}  // namespace

std::string authorization(const Target& target, const Signing& signing) {
  using platform::digest::hmac_sha256;
  const CanonicalHeaders headers = canonical_headers(target.headers);
  // `headers.lines` already ends in a newline, so the one added after it makes the empty line that
  // must separate the headers from their names.
  const std::string canonical_request = std::string(target.method) + "\n" + std::string(target.path) + "\n" +
                                        canonical_query(target.query) + "\n" + headers.lines + "\n" +
                                        headers.names + "\n" + std::string(target.payload_hash);
  // The scope and the key use only the day: 20130524 from 20130524T000000Z.
  const std::string date(target.date_time.substr(0, 8));
  const std::string scope = date + "/" + signing.region + "/s3/aws4_request";
  const std::string string_to_sign = "AWS4-HMAC-SHA256\n" + std::string(target.date_time) + "\n" + scope + "\n" +
                                     platform::digest::sha256_hex(canonical_request);
  // Each HMAC result is the raw key of the next, in the fixed order day, region, service,
  // terminator. Only the final signature is written as hexadecimal.
  std::string key = hmac_sha256("AWS4" + signing.secret_access_key, date);
  for (std::string_view part : {std::string_view(signing.region), std::string_view("s3"),
                                std::string_view("aws4_request")})
    key = hmac_sha256(key, part);
  return "AWS4-HMAC-SHA256 Credential=" + signing.access_key_id + "/" + scope +
         ", SignedHeaders=" + headers.names +
         ", Signature=" + platform::digest::hex(hmac_sha256(key, string_to_sign));
}

std::string date_time_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The sample literal sizes the buffer: 16 characters and the closing NUL, exactly what the
  // format writes for a four-digit year.
  char text[sizeof "20130524T000000Z"];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

}  // namespace dataset_publish::sigv4
