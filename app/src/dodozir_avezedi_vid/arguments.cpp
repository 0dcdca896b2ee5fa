/*
 * Decodes command arguments by key and words the errors for those that are missing or malformed.
 * Each argument kind finds its value through ArgumentObject, and the kinds with a typed reader go
 * through required or optional, which add the command and key to the reader's complaint. The two
 * raw JSON kinds bypass those helpers because they move the value out instead of reading it.
 */
#include "dodozir_avezedi_vid/arguments.hpp"

#include "platform/json_record.hpp"

namespace dodozir_avezedi_vid {

namespace rec = platform::record;

// The method is const but hands out a mutable pointer, since only the pointer member is const
// here, not the value behind it. The raw JSON kinds need that to move from it.
json* ArgumentObject::find(std::string_view key) const {
  if (object == nullptr || !object->is_object()) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

std::string invalid_arguments_text(std::string_view command, std::string_view complaint) {
  return "invalid arguments for command `" + std::string(command) + "`: " + std::string(complaint);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return invalid_arguments_text(command, "missing required key `" + std::string(key) + "`");
}

// Key "id" with complaint "bad" on command "x" reads: invalid arguments for command `x`: key `id`:
// bad.
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view complaint) {
  return invalid_arguments_text(command, "key `" + std::string(key) + "`: " + std::string(complaint));
}

std::string state_not_managed_text(std::string_view command) {
  return "command `" + std::string(command) + "` needs the application state (argument `state`), which is not managed";
}

namespace {

// Reads a present value with `read`, naming the key and command in its complaint.
template <class F>
auto read_present(const ArgumentObject& args, std::string_view key, const json& value, F&& read)
    -> Decoded<typename decltype(read(value))::value_type> {
  auto r = read(value);
  if (!r) return std::unexpected(invalid_argument_text(args.command, key, r.error()));
  return std::move(*r);
}

// Only an absent key counts as missing; a null is handed to the reader, which decides. The call
// inside decltype is not run and merely supplies the result type.
template <class F>
auto required(const ArgumentObject& args, std::string_view key, F&& read)
    -> Decoded<typename decltype(read(json()))::value_type> {
  const json* value = args.find(key);
  if (value == nullptr) return std::unexpected(missing_key_text(args.command, key));
  return read_present(args, key, *value, read);
}

// Absent and null are both "none".
template <class F>
auto optional(const ArgumentObject& args, std::string_view key, F&& read)
    -> Decoded<std::optional<typename decltype(read(json()))::value_type>> {
  const json* value = args.find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto r = read_present(args, key, *value, read);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(*r);
}

}  // namespace

Decoded<std::string> Text::decode(const ArgumentObject& args, std::string_view key) {
  return required(args, key, rec::read_string);
}

Decoded<std::optional<std::string>> TextOrNull::decode(const ArgumentObject& args, std::string_view key) {
  return optional(args, key, rec::read_string);
}

// A null is a valid value here. Moving leaves null behind in the argument object, so a second read
// of the same key would find null instead of the argument.
Decoded<json> Json::decode(const ArgumentObject& args, std::string_view key) {
  json* value = args.find(key);
  if (value == nullptr) return std::unexpected(missing_key_text(args.command, key));
  return std::move(*value);
}

// An explicit null and an absent key both give no value, so a command that must tell them apart
// needs the Json kind.
Decoded<std::optional<json>> JsonOrNull::decode(const ArgumentObject& args, std::string_view key) {
  json* value = args.find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return std::move(*value);
}

Decoded<std::vector<FieldPatchIn>> PatchList::decode(const ArgumentObject& args, std::string_view key) {
  // The outer lambda exists to carry the call's repeated-key record to the patch reader, as
  // read_list passes on just the element.
  return required(args, key, [&](const json& v) {
    return rec::read_list(v, [&](const json& element) { return read_field_patch(element, args.duplicates); });
  });
}

Decoded<std::optional<std::vector<std::string>>> TextListOrNull::decode(const ArgumentObject& args,
                                                                        std::string_view key) {
  return optional(args, key, rec::read_string_list);
}

}  // namespace dodozir_avezedi_vid
