#pragma once
// The argument kinds of the command table: how one value is read by its key from a call's argument
// object, and the bridge's texts when it cannot be. Keys are exact; an argument object that is not
// an object has no keys; texts are taken as sent.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dodozir_avezedi_vid/field_patches.hpp"
#include "dodozir_avezedi_vid/store_files.hpp"
#include "platform/json_text.hpp"

namespace dodozir_avezedi_vid {

// One call's argument object, with the keys its text repeated (tracked only for commands whose
// records refuse a repeated key). Each key is read once, so a JSON argument may move its value out.
struct ArgumentObject {
  std::string_view command;
  json* object;  // not an object: no keys
  const platform::json_text::DuplicateKeys* duplicates;

  json* find(std::string_view key) const;
};

std::string invalid_arguments_text(std::string_view command, std::string_view complaint);
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view complaint);
std::string state_not_managed_text(std::string_view command);

template <class T>
using Decoded = std::expected<T, std::string>;

// Each kind reads the value under `key`, or answers the bridge's error for it.
struct Text {
  using value_type = std::string;
  static Decoded<value_type> decode(const ArgumentObject& args, std::string_view key);
};
struct TextOrNull {
  using value_type = std::optional<std::string>;
  static Decoded<value_type> decode(const ArgumentObject& args, std::string_view key);
};
struct Json {
  using value_type = json;
  static Decoded<value_type> decode(const ArgumentObject& args, std::string_view key);
};
struct JsonOrNull {
  using value_type = std::optional<json>;
  static Decoded<value_type> decode(const ArgumentObject& args, std::string_view key);
};
struct PatchList {
  using value_type = std::vector<FieldPatchIn>;
  static Decoded<value_type> decode(const ArgumentObject& args, std::string_view key);
};
struct TextListOrNull {
  using value_type = std::optional<std::vector<std::string>>;
  static Decoded<value_type> decode(const ArgumentObject& args, std::string_view key);
};

}  // namespace dodozir_avezedi_vid
