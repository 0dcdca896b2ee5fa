#pragma once
// Canonical JSON: one form and one text per value, for content comparison and hashing.

#include <string>

#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

json canonicalize(const json& value);
std::string canonical_json(const json& value);
// Equal canonical forms: numbers only within one kind (5 != 5.0), floats compared as doubles.
bool canonical_eq(const json& a, const json& b);
// SHA-256 of the canonical text, 64 lower-case hex digits.
std::string content_hash(const json& value);

}  // namespace definition_kernel
