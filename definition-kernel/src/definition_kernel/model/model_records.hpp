#pragma once
// Helpers shared by the model's readers and writers.

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/model/result.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel::model_records {

namespace rec = platform::record;

// Reading: records with an array form and no key of their own beside their members, read straight
// from a document (direct) or from content buffered under a tag (nested: a step's members).

inline rec::RecordShape direct_shape(std::string_view type_text) {
  return {.type_text = type_text, .context = rec::Context::direct};
}

inline rec::RecordShape nested_shape(std::string_view type_text) {
  return {.type_text = type_text, .context = rec::Context::nested};
}

// Reads a whole record whose member readers fill `record`, and hands the filled record out.
template <class T>
Result<T> read_members(const json& v, const rec::RecordShape& shape, T& record,
                       std::initializer_list<rec::Member> members) {
  return rec::read_into(v, shape, std::span(members.begin(), members.size()), record);
}

// A member reader for a unit-only enumeration whose names are listed in the enumeration's order.
template <class E>
auto enum_reader(rec::Names names, rec::Context context) {
  return [names, context](const json& v) -> Result<E> {
    auto index = rec::read_unit_enum(v, names, context);
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<E>(*index);
  };
}

// Writing: members that are left out when absent or empty.

template <class T>
void put_optional(json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

// Every element written by `write`, as a JSON array (also when empty).
template <class T, class F>
json list_of(const std::vector<T>& items, F&& write) {
  json list = json::array();
  for (const auto& item : items) list.push_back(write(item));
  return list;
}

// Only a list that is not empty is written.
template <class T, class F>
void put_nonempty(json& out, const char* key, const std::vector<T>& items, F&& write) {
  if (!items.empty()) out[key] = list_of(items, write);
}

// A list of plain values (texts), written as it is.
template <class T>
void put_nonempty(json& out, const char* key, const std::vector<T>& items) {
  if (!items.empty()) out[key] = items;
}

}  // namespace definition_kernel::model_records
