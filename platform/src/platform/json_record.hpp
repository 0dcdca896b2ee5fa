#pragma once
// Reading records from JSON values, with the reader's error texts:
//   "missing field `{}`", "duplicate field `{}`", "unknown variant `{}`, expected {}",
//   "invalid type: {}, expected {}", "invalid value: {}, expected {}", "invalid length {}, expected {}".
//
// Two reading contexts differ in a few texts and leniencies:
//   direct - a value read straight from a document (fields, rules, guides, edges, layout):
//            an array longer than the record: "invalid length {n}, expected fewer elements in array";
//            a one-key object naming an enum value must hold null; a variant identifier is a string.
//   nested - a value read from buffered content (a step's members, decisions, triggers, known refs,
//            a shape's array content): longer arrays: "invalid length {n}, expected {N} elements in
//            sequence"; a one-key enum object may hold null or {}; a variant identifier may also be
//            an unsigned index.

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_text.hpp"

namespace platform::record {

using json = nlohmann::json;
template <class T>
using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;
using Names = std::span<const std::string_view>;

enum class Context { direct, nested };

// ---- texts ------------------------------------------------------------------------------------
// The value found: "null", "boolean `true`", "integer `-3`", "floating point `2.5`",
// "string \"x\"" (escaped), "sequence", "map".
std::string found(const json& value);
// The same by the kind alone, quoting nothing: "null", "boolean", "integer", "floating point",
// "string", "sequence", "map".
std::string found_kind(const json& value);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`" ("there are no variants" when empty).
std::string accepted(Names names);
// "1 element in sequence" / "{n} elements in sequence".
std::string elements_in_sequence(std::size_t n);

std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view variant, Names names);
std::string invalid_type(const json& value, std::string_view expected);
std::string invalid_type_text(std::string_view found_text, std::string_view expected);
std::string invalid_value(const json& value, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);

// ---- scalar members ---------------------------------------------------------------------------
Result<std::string> read_string(const json& v);  // expected "a string"
Result<bool> read_bool(const json& v);           // expected "a boolean"
// Any integer outside the type's range is an invalid value ("invalid value: integer `-1`, expected
// u32"); any other kind is an invalid type.
Result<std::uint32_t> read_u32(const json& v);
Result<std::uint64_t> read_u64(const json& v);
Result<std::int64_t> read_i64(const json& v);
Result<double> read_f64(const json& v);  // any number; expected "f64"

// Null means absent; any other value goes to `read`.
template <class F>
auto read_optional(const json& v, F&& read) -> Result<std::optional<typename decltype(read(v))::value_type>> {
  using T = typename decltype(read(v))::value_type;
  if (v.is_null()) return std::optional<T>{};
  auto r = read(v);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<T>{std::move(*r)};
}
inline Result<std::optional<std::string>> read_optional_string(const json& v) {
  return read_optional(v, read_string);
}

// A JSON array read element by element; the first failing element fails the list.
template <class F>
auto read_list(const json& v, F&& read) -> Result<std::vector<typename decltype(read(v))::value_type>> {
  using T = typename decltype(read(v))::value_type;
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& element : v) {
    auto r = read(element);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}
Result<std::vector<std::string>> read_string_list(const json& v);
// A JSON array whose elements are kept as they are.
Result<std::vector<json>> read_value_list(const json& v);

// A JSON object read entry by entry in key order; expected "a map" otherwise.
template <class F>
auto read_map(const json& v, F&& read)
    -> Result<std::map<std::string, typename decltype(read(v))::value_type>> {
  using T = typename decltype(read(v))::value_type;
  if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
  std::map<std::string, T> out;
  for (const auto& [key, element] : v.items()) {
    auto r = read(element);
    if (!r) return std::unexpected(std::move(r.error()));
    out.emplace(key, std::move(*r));
  }
  return out;
}

// ---- enumerations -----------------------------------------------------------------------------
// The name of a variant (the tag of a tagged record): a string matching one of `names` (its index),
// or, nested, an unsigned index below names.size(). Unknown strings: "unknown variant"; other
// values: "invalid type ... expected variant identifier"; nested index too large: "invalid value:
// integer `n`, expected variant index 0 <= i < N".
Result<std::size_t> read_variant_identifier(const json& v, Names names, Context context);
// A unit-only enumeration value: a string, or a one-key object whose key names the variant and whose
// value is null (nested: null or {}). Errors: "map with a single key", "unit", "string or map".
Result<std::size_t> read_unit_enum(const json& v, Names names, Context context);

// ---- records ----------------------------------------------------------------------------------
// Reads a member's value into the record under construction. A table built for one read holds its
// targets (`into(record.member, …)`); a table built once per record type, as a static array, names
// the member (`into(&Record::member, …)`) and is handed the record by `read_new`.
// Both constructors convert, so that table entries give their readers as they are.
class MemberReader {
 public:
  template <class F>
    requires std::invocable<const F&, const json&>
  MemberReader(F read) : read_([read = std::move(read)](void*, const json& v) { return read(v); }) {}
  template <class F>
    requires std::invocable<const F&, void*, const json&>
  MemberReader(F read) : read_(std::move(read)) {}

  Status operator()(void* record, const json& v) const { return read_(record, v); }

 private:
  std::function<Status(void*, const json&)> read_;
};

struct Member {
  // The first key names the member (and its "duplicate field" text); the others are older names.
  std::initializer_list<std::string_view> keys;
  bool required = false;
  MemberReader read;
};

struct RecordShape {
  std::string_view type_text = {};  // any other JSON kind: "invalid type: {found}, expected {type_text}"
  // An array too short for a required member: "invalid length {n}, expected {length_text}". Left
  // empty, the text is "{type_text} with N elements", N being the size of the member table.
  std::string_view length_text = {};
  Context context = Context::direct;
  bool array_form = true;        // whether a JSON array lists the members in declared order
  std::size_t array_offset = 0;  // array elements before the members (a tag); counts exclude them
  // Whether the array form must list every member, optional ones included (records whose members
  // have no defaults): a shorter array fails with length_text.
  bool array_needs_all = false;
  // Keys that text repeated, when the value was parsed with parse_tracking_duplicates.
  const json_text::DuplicateKeys* duplicates = nullptr;
  // Receives keys that name no member; null ignores them.
  std::function<Status(const std::string&, const json&)> unknown_key = nullptr;
  // Keys that belong to the caller (a tag read beforehand) and are neither members nor unknown. A
  // view: the names must outlive the shape (a namespace-scope array, not a braced temporary).
  std::span<const std::string_view> skip_keys = {};
  // Whether the type error of the record itself quotes the value found, or names its kind alone
  // (records in files that hold a secret).
  bool quotes_values = true;
};

// Object form: keys in ascending byte order; a second key naming an already seen member fails with
// "duplicate field `{first key}`"; required members not seen are reported after all keys, in
// declared order. Array form: elements read in order, then the length is checked.
// `record` is the record that the readers of a table built once per record type fill.
Status read_record(const json& v, const RecordShape& shape, std::span<const Member> members,
                   void* record = nullptr);

// Reads a new record with a table built once for its type (a static array of `into(&T::member, …)`).
template <class T>
Result<T> read_new(const json& v, const RecordShape& shape, std::span<const Member> members) {
  T record;
  if (auto st = read_record(v, shape, members, &record); !st) return std::unexpected(std::move(st.error()));
  return record;
}

// Reads a whole record whose member readers fill `record`, and hands the filled record out.
template <class T>
Result<T> read_into(const json& v, const RecordShape& shape, std::span<const Member> members, T& record) {
  if (auto st = read_record(v, shape, members); !st) return std::unexpected(std::move(st.error()));
  return std::move(record);
}

// Stores a read value into `target`, passing an error on.
template <class T, class U>
Status assign(T& target, Result<U>&& r) {
  if (!r) return std::unexpected(std::move(r.error()));
  target = std::move(*r);
  return {};
}

// A member table entry's reader that stores what `read` gives into `target`:
//   {{"from"}, true, rec::into(edge.from, rec::read_string)}
template <class T, class F>
std::function<Status(const json&)> into(T& target, F read) {
  return [&target, read](const json& x) { return assign(target, read(x)); };
}
// The same for an optional member: null leaves it absent.
template <class T, class F>
std::function<Status(const json&)> into_optional(T& target, F read) {
  return [&target, read](const json& x) { return assign(target, read_optional(x, read)); };
}
// The same for a list or a map whose every element `read` reads.
template <class T, class F>
std::function<Status(const json&)> into_list(T& target, F read) {
  return [&target, read](const json& x) { return assign(target, read_list(x, read)); };
}
template <class T, class F>
std::function<Status(const json&)> into_map(T& target, F read) {
  return [&target, read](const json& x) { return assign(target, read_map(x, read)); };
}

// The same for tables built once per record type: each names the member of the record it fills.
template <class Record, class T, class F>
auto into(T Record::*member, F read) {
  return [member, read](void* record, const json& x) {
    return assign(static_cast<Record*>(record)->*member, read(x));
  };
}
template <class Record, class T, class F>
auto into_optional(T Record::*member, F read) {
  return [member, read](void* record, const json& x) {
    return assign(static_cast<Record*>(record)->*member, read_optional(x, read));
  };
}
template <class Record, class T, class F>
auto into_list(T Record::*member, F read) {
  return [member, read](void* record, const json& x) {
    return assign(static_cast<Record*>(record)->*member, read_list(x, read));
  };
}
template <class Record, class T, class F>
auto into_map(T Record::*member, F read) {
  return [member, read](void* record, const json& x) {
    return assign(static_cast<Record*>(record)->*member, read_map(x, read));
  };
}

}  // namespace platform::record
