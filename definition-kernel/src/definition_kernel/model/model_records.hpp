#pragma once
// Helpers shared by the model's readers and writers.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.hpp"

namespace definition_kernel::model_records {

using json = nlohmann::json;

// A record with an array form and no key of its own beside its members, read in `context`.
inline platform::record::RecordShape record_shape(std::string_view type_text,
                                                  platform::record::Context context) {
  return {.type_text = type_text, .context = context};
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
