#pragma once
// Known values: what a known-value reference points at, and the seeds a FormBox's prefills give.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/model/field_values.hpp"
#include "definition_kernel/model/known_ref.hpp"

namespace definition_kernel {

struct KnownSources {
  const FieldValues& self_values;             // reached by the process "self" or a blank one
  const FieldValues* other_values = nullptr;  // one map for every other process name
};

std::optional<json> resolve_known_ref(const KnownSources& sources, const KnownRef& ref);
// Follows the dot-separated object keys of `path`; a path never enters an array.
std::optional<json> dig_path(const json& value, std::string_view path);
// No value counts as empty; so do null, blank text, [], {} and an object whose "amount" is null,
// zero or blank text.
bool value_is_empty_for_prefill(const json* value);
// Target field id (trimmed) to seed value; the first prefill with a non-empty value wins.
std::map<std::string, json> resolve_prefill_seeds(const KnownSources& sources,
                                                  const std::vector<KnownPrefill>& prefills);

}  // namespace definition_kernel
