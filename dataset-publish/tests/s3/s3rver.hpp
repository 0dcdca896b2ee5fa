#pragma once
// The S3-compatible server of these tests: one s3rver process on 127.0.0.1, started on first use
// and stopped when the test binary ends, with a log of every request it received.

#include <string>
#include <vector>

namespace s3rver {

// Buckets the server starts with.
inline constexpr const char* bucket = "bucket";
inline constexpr const char* plane_bucket = "plane";
// The only key pair s3rver knows.
inline constexpr const char* access_key_id = "S3RVER";
inline constexpr const char* secret_access_key = "S3RVER";

// "http://127.0.0.1:{port}"; starts the server when it is not running yet.
std::string endpoint();

// "METHOD /path" of every request so far, in arrival order.
std::vector<std::string> requests();

// The requests that arrived after the first `mark` ones.
std::vector<std::string> requests_after(std::size_t mark);

}  // namespace s3rver
