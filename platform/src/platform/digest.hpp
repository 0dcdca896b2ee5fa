#pragma once
// SHA-256 and random identifiers.

#include <string>
#include <string_view>

namespace platform::digest {

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
// A random UUID version 4 text, e.g. "3f2b9c1e-8d4a-4b6f-9e2a-1c5d7f9b0a3e".
std::string uuid_v4();

}  // namespace platform::digest
