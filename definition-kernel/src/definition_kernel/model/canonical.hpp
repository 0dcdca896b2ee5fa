#pragma once
// Canonical JSON: one form and one text per value, for content comparison and hashing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

json canonicalize(const json& value);
std::string canonical_json(const json& value);
// Equal canonical forms: numbers only within one kind (5 != 5.0), floats compared as doubles.
bool canonical_eq(const json& a, const json& b);
// Whether the two have one canonical text, byte for byte: as canonical_eq, but floats must match bit
// for bit, so -0.0 and 0.0 differ (values that are not finite, which no text gives, differ from null
// too). The model's own equality compares its JSON values so.
bool same_canonical_text(const json& a, const json& b);
// The same for the optional values and lists of values that the model holds.
bool same_canonical_text(const std::optional<json>& a, const std::optional<json>& b);
bool same_canonical_text(const std::optional<std::vector<json>>& a,
                         const std::optional<std::vector<json>>& b);
// SHA-256 of the canonical text, 64 lower-case hex digits.
std::string content_hash(const json& value);
// A quick digest of the canonical form for finding values in memory: canonical_eq values share it,
// and unequal ones rarely do, so it picks candidates that still have to be compared.
std::uint64_t canonical_digest(const json& value);

}  // namespace definition_kernel
