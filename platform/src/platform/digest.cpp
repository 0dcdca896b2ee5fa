/*
 * Wraps OpenSSL's hashing, HMAC and random generator behind strings. Each digest is written to a
 * buffer sized for the largest hash, and the length OpenSSL reports decides how much of it is
 * used. A failed hash or random call ends the process, so callers have no error to check.
 */
#include "platform/digest.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace platform::digest {
namespace {

// High half first: byte 0xA7 splits into 10 and 7 and gives "a7".
std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0xF];
  }
  return out;
}

// Hashing and random bytes fail only when the crypto library itself is broken, and no caller could go
// on without them. The message goes straight to stderr: a capture would lose it with the process.
[[noreturn]] void unavailable(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void require(bool done) {
  if (!done) unavailable("SHA-256 is unavailable");
}

}  // namespace

// Defined here so that the header needs no OpenSSL types. The allocation may yield null, which the
// constructor checks before first use.
struct Sha256::Context {
  EVP_MD_CTX* value = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(value); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  require(context_->value != nullptr && EVP_DigestInit_ex(context_->value, EVP_sha256(), nullptr) == 1);
}

// Must stand after Context is complete, since unique_ptr needs the whole type to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  require(EVP_DigestUpdate(context_->value, bytes.data(), bytes.size()) == 1);
}

// Finalising closes the context, and only the constructor initialises one, so an object hashes a
// single text.
std::string Sha256::finish_hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  require(EVP_DigestFinal_ex(context_->value, md.data(), &len) == 1);
  return hex(md.data(), len);
}

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  require(EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr) == 1);
  return hex(md.data(), len);
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  require(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
               reinterpret_cast<const unsigned char*>(data.data()), data.size(), md.data(), &len) != nullptr);
  // The explicit length keeps NUL bytes, which a raw digest may contain.
  return std::string(reinterpret_cast<const char*>(md.data()), len);
}

std::string hex(std::string_view bytes) {
  return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string random_hex(std::size_t count) {
  std::string bytes(count, '\0');
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  if (RAND_bytes(data, static_cast<int>(count)) != 1) unavailable("no random bytes for a secret");
  return hex(data, count);
}

// CRYPTO_memcmp reads the same count from both sides, so sizes must match first.
bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) unavailable("no random bytes for a UUID");
  // Version 4 fills the high half of byte 6, and the variant the top two bits of byte 8: 0xA7
  // becomes 0x47, 0xFF becomes 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  const std::string h = hex(b.data(), b.size());
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
         h.substr(20);
}

}  // namespace platform::digest
