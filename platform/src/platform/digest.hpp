#pragma once
// SHA-256 and its HMAC, random identifiers and secrets.

#include <memory>
#include <string>
#include <string_view>

namespace platform::digest {

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
// HMAC-SHA-256 of `data` under `key`: 32 raw bytes.
std::string hmac_sha256(std::string_view key, std::string_view data);
// Raw bytes as two lower-case hexadecimal digits each.
std::string hex(std::string_view bytes);

// SHA-256 of bytes that arrive in pieces, for texts that are never held whole.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything given so far, as sha256_hex gives it; ends the hashing.
  std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// `count` bytes of the system's secure random generator as 2·count lower-case hex digits.
std::string random_hex(std::size_t count);
// Whether two secrets are equal, compared in a time that tells nothing about where they differ.
bool same_secret(std::string_view a, std::string_view b);

// A random UUID version 4 text, e.g. "3f2b9c1e-8d4a-4b6f-9e2a-1c5d7f9b0a3e".
std::string uuid_v4();

}  // namespace platform::digest
