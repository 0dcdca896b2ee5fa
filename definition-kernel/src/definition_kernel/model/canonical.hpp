#pragma once
// Canonical JSON: one form and one text per value, for content comparison and hashing.

#include <cstdint>
#include <string>

#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

json canonicalize(const json& value);
std::string canonical_json(const json& value);
// Equal canonical forms: numbers only within one kind (5 != 5.0), floats compared as doubles.
bool canonical_eq(const json& a, const json& b);
// SHA-256 of the canonical text, 64 lower-case hex digits.
std::string content_hash(const json& value);
// A quick digest of the canonical form for finding values in memory: canonical_eq values share it,
// and unequal ones rarely do, so it picks candidates that still have to be compared.
std::uint64_t canonical_digest(const json& value);

}  // namespace definition_kernel
