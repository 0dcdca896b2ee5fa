/*
 * Parses JSON text, records repeated keys per object, and frees large trees. Both parse functions
 * go through parse_into, which tries the quick reader only if no duplicates are tracked. The
 * recorded keys stay tied to the parsed tree by object address.
 */
#include "platform/json_text.hpp"

#include <utility>

#include "platform/json_text/checked_parse.hpp"
#include "platform/json_text/quick_reader.hpp"

namespace platform::json_text {
namespace {

const std::vector<std::string> no_keys;

std::expected<json, std::string> parse_into(std::string_view text, DuplicateKeys* duplicates,
                                            InputInErrors input) {
  // When the quick reader gives no value, the text is parsed again from its start, and that second
  // result, value or error, is the answer.
  if (duplicates == nullptr)
    if (auto value = detail::read_well_formed(text)) return std::move(*value);
  return detail::checked_parse(text, duplicates, input);
}

void release_below(json& value, std::size_t depth) {
  // Bounds the recursion; a container at this depth keeps its contents until the parent's clear()
  // destroys it.
  if (depth == max_depth) return;
  if (auto* members = value.get_ptr<json::object_t*>()) {
    for (auto& [key, member] : *members) release_below(member, depth + 1);
    members->clear();
  } else if (auto* elements = value.get_ptr<json::array_t*>()) {
    for (auto& element : *elements) release_below(element, depth + 1);
    elements->clear();
  }
}

}  // namespace

const std::vector<std::string>& DuplicateKeys::repeated(const json& object) const {
  if (by_object_.empty() || !object.is_object()) return no_keys;
  auto it = by_object_.find(&object.get_ref<const json::object_t&>());
  return it == by_object_.end() ? no_keys : it->second.in_text_order;
}

void DuplicateKeys::add(const json::object_t* object, std::string key) {
  auto& repeated = by_object_[object];
  // Adding "a" twice lists it once, at its first position.
  if (repeated.known.insert(key).second) repeated.in_text_order.push_back(std::move(key));
}

// A freed object's address may be reused, and a stale entry would then describe the wrong object.
void DuplicateKeys::remove(const json::object_t* object) {
  by_object_.erase(object);
}

std::expected<json, std::string> parse(std::string_view text, InputInErrors input) {
  return parse_into(text, nullptr, input);
}

void release(json& value) {
  release_below(value, 0);
  value = nullptr;
}

std::expected<Parsed, std::string> parse_tracking_duplicates(std::string_view text, InputInErrors input) {
  Parsed parsed;
  auto value = parse_into(text, &parsed.duplicates, input);
  if (!value) return std::unexpected(std::move(value.error()));
  parsed.value = std::move(*value);
  return parsed;
}

}  // namespace platform::json_text
