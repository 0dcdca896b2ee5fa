/*
 * Looks up known values and turns prefills into seeds for a form. For each prefill, the seeding
 * loop resolves the reference, which picks a value map, finds the field and follows an optional
 * path into its JSON. The emptiness test is applied to both ends: to the target's current value
 * and to the value found. Lookups that lead nowhere yield no value rather than an error.
 */
#include "definition_kernel/engine/known.hpp"

#include "platform/text.hpp"

namespace definition_kernel {
namespace {

using platform::text::trim;

// The value `path` leads to inside `value`, borrowed from it.
const json* find_path(const json& value, std::string_view path) {
  const json* current = &value;
  while (true) {
    const std::size_t dot = path.find('.');
    const std::string_view segment = trim(path.substr(0, dot));
    // Blank segments are skipped, so "a..b" and " a . b " lead where "a.b" does, and a path of
    // dots alone gives the value itself.
    if (!segment.empty()) {
      if (!current->is_object()) return nullptr;
      auto it = current->find(segment);
      if (it == current->end()) return nullptr;
      current = &*it;
    }
    if (dot == std::string_view::npos) return current;
    path.remove_prefix(dot + 1);
  }
}

// Expects a number. JSON integers stored as unsigned also pass the plain integer test, so the
// unsigned case comes first and each number is read in its stored type.
bool is_zero(const json& number) {
  if (number.is_number_unsigned()) return number.get_ref<const json::number_unsigned_t&>() == 0;
  if (number.is_number_integer()) return number.get_ref<const json::number_integer_t&>() == 0;
  return number.get_ref<const json::number_float_t&>() == 0.0;
}

}  // namespace

// A stored null is returned as a value, while a blank field id, a missing map, field or key gives
// none; callers that treat both alike must test for both.
std::optional<json> resolve_known_ref(const KnownSources& sources, const KnownRef& ref) {
  const std::string_view field = trim(ref.field);
  if (field.empty()) return std::nullopt;
  const std::string_view process = trim(ref.process);
  const FieldValues* values =
      process.empty() || process == "self" ? &sources.self_values : sources.other_values;
  if (values == nullptr) return std::nullopt;
  auto entry = values->find(std::string(field));
  if (entry == values->end()) return std::nullopt;
  const std::string_view path = ref.path ? trim(*ref.path) : std::string_view();
  if (path.empty()) return entry->second;
  return dig_path(entry->second, path);
}

std::optional<json> dig_path(const json& value, std::string_view path) {
  const json* found = find_path(value, path);
  if (found == nullptr) return std::nullopt;
  return *found;
}

bool value_is_empty_for_prefill(const json* value) {
  if (value == nullptr || value->is_null()) return true;
  if (value->is_string()) return trim(value->get_ref<const std::string&>()).empty();
  if (value->is_array()) return value->empty();
  if (!value->is_object()) return false;
  if (value->empty()) return true;
  // An amount decides for the whole object: {"amount": 0, "unit": "kg"} is empty, but {"unit":
  // "kg"} is not. A bare 0 or false never reaches this point and counts as filled.
  auto amount = value->find("amount");
  if (amount == value->end()) return false;
  if (amount->is_null()) return true;
  if (amount->is_number()) return is_zero(*amount);
  if (amount->is_string()) return trim(amount->get_ref<const std::string&>()).empty();
  return false;
}

std::map<std::string, json> resolve_prefill_seeds(const KnownSources& sources,
                                                  const std::vector<KnownPrefill>& prefills) {
  std::map<std::string, json> seeds;
  for (const KnownPrefill& prefill : prefills) {
    const std::string target(trim(prefill.target));
    if (target.empty() || seeds.contains(target)) continue;
    // Without this flag a seed is produced even when the target already holds a value.
    if (prefill.onlyIfEmpty) {
      auto current = sources.self_values.find(target);
      if (current != sources.self_values.end() && !value_is_empty_for_prefill(&current->second)) continue;
    }
    std::optional<json> value = resolve_known_ref(sources, prefill.from);
    // An empty result leaves the target open for a later prefill: if the first one for "qty" finds
    // blank text and the second finds 5, the seed is 5.
    if (!value || value_is_empty_for_prefill(&*value)) continue;
    seeds.emplace(target, std::move(*value));
  }
  return seeds;
}

}  // namespace definition_kernel
