/*
 * Turns JSON values into C++ values and fills records from tables of members, reporting the first
 * problem met as a finished error text. read_record picks the object or the array reading, and
 * either one hands the elements to the readers in the member table, which write through the
 * untyped record pointer or into a target they hold themselves. The scalar and list readers can be
 * put in such tables or called alone. Nothing is rolled back on failure, so a record whose reading
 * failed may be partly filled.
 */
#include "platform/json_record.hpp"

#include <limits>

#include "platform/text.hpp"

namespace platform::record {
namespace {

// Yields the error alone, which converts to Status and to any Result, so one helper serves all the
// return types here.
template <class T>
std::unexpected<std::string> fail(T&& text) {
  return std::unexpected<std::string>(std::string(std::forward<T>(text)));
}

std::optional<std::size_t> index_of(std::string_view name, Names names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  return std::nullopt;
}

bool names_member(const Member& m, std::string_view key) {
  for (auto k : m.keys)
    if (k == key) return true;
  return false;
}

bool contains(Names keys, std::string_view key) {
  for (auto k : keys)
    if (k == key) return true;
  return false;
}

// Dereferences without a check, so every table entry must have at least one key.
std::string_view first_key(const Member& m) {
  return *m.keys.begin();
}

Status read_object(const json& v, const RecordShape& shape, std::span<const Member> members, void* record) {
  std::vector<bool> seen(members.size(), false);
  // The lookup goes by the address of the object's storage, so v has to be the parsed object
  // itself and not a copy of it.
  const std::vector<std::string>* repeated = shape.duplicates ? &shape.duplicates->repeated(v) : nullptr;
  for (const auto& [key, value] : v.items()) {
    // Comes before the member search, so a skipped key is never read, counted as seen, or reported
    // as unknown or repeated.
    if (contains(shape.skip_keys, key)) continue;
    std::size_t m = 0;
    while (m < members.size() && !names_member(members[m], key)) ++m;
    if (m == members.size()) {
      // Without a handler an unknown key passes silently, even one that the text repeated.
      if (shape.unknown_key)
        if (auto st = shape.unknown_key(key, value); !st) return st;
      continue;
    }
    // The object holds each key once, so this catches two different keys of one member: with keys
    // "from" and "source", an object holding both fails at "source" with "duplicate field `from`".
    if (seen[m]) return fail(duplicate_field(first_key(members[m])));
    seen[m] = true;
    // A key written twice in the text arrives as a single entry, so only the recorded list reveals
    // it. Checking before the read reports the repetition rather than a fault in the value that
    // survived.
    if (repeated != nullptr)
      for (const auto& r : *repeated)
        if (r == key) return fail(duplicate_field(first_key(members[m])));
    if (auto st = members[m].read(record, value); !st) return st;
  }
  for (std::size_t m = 0; m < members.size(); ++m)
    if (members[m].required && !seen[m]) return fail(missing_field(first_key(members[m])));
  return {};
}

std::string too_short_text(const RecordShape& shape, std::size_t members) {
  if (!shape.length_text.empty()) return std::string(shape.length_text);
  return std::string(shape.type_text) + " with " + std::to_string(members) +
         (members == 1 ? " element" : " elements");
}

// Matches elements to members by position. An optional member beyond the end of the array is not
// touched and keeps what the record already held, unless the shape needs all members.
Status read_array(const json& v, const RecordShape& shape, std::span<const Member> members, void* record) {
  // The guard keeps the unsigned subtraction from wrapping when the array is shorter than the
  // offset. Five elements with offset 1 give a count of 4, and the messages show that 4.
  const std::size_t count = v.size() > shape.array_offset ? v.size() - shape.array_offset : 0;
  for (std::size_t m = 0; m < members.size(); ++m) {
    if (m < count) {
      if (auto st = members[m].read(record, v[shape.array_offset + m]); !st) return st;
    } else if (members[m].required || shape.array_needs_all) {
      return fail(invalid_length(count, too_short_text(shape, members.size())));
    }
  }
  // Checked last, so a bad element among the members is reported before the excess. Three members
  // and a count of 4 give, when nested, "invalid length 4, expected 3 elements in sequence".
  if (count > members.size()) {
    return fail(invalid_length(count, shape.context == Context::direct
                                          ? std::string("fewer elements in array")
                                          : elements_in_sequence(members.size())));
  }
  return {};
}

}  // namespace

std::string found(const json& value) {
  // A number quotes its digits like a string its text: a float's plain decimal digits may be
  // hundreds long.
  auto quoted_in_backticks = [&](std::string_view written) {
    return found_kind(value) + " `" + text::excerpt(written) + "`";
  };
  switch (value.type()) {
    case json::value_t::boolean:
      return quoted_in_backticks(*value.get_ptr<const json::boolean_t*>() ? "true" : "false");
    case json::value_t::number_unsigned:
      return quoted_in_backticks(std::to_string(*value.get_ptr<const json::number_unsigned_t*>()));
    case json::value_t::number_integer:
      return quoted_in_backticks(std::to_string(*value.get_ptr<const json::number_integer_t*>()));
    case json::value_t::number_float:
      // The whole suffix keeps a float apart from an integer: 2.0 is shown as `2.0`, not `2`.
      return quoted_in_backticks(
          json_text::format_plain_decimal(*value.get_ptr<const json::number_float_t*>(), true));
    case json::value_t::string: {
      std::string out = "string ";
      // The text is cut first and escaped afterwards, so the cut cannot split an escape sequence.
      json_text::append_quoted(out, text::excerpt(*value.get_ptr<const json::string_t*>()));
      return out;
    }
    default:
      return found_kind(value);
  }
}

std::string found_kind(const json& value) {
  switch (value.type()) {
    case json::value_t::boolean:
      return "boolean";
    case json::value_t::number_unsigned:
    case json::value_t::number_integer:
      return "integer";
    case json::value_t::number_float:
      return "floating point";
    case json::value_t::string:
      return "string";
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "null";
  }
}

std::string accepted(Names names) {
  if (names.empty()) return "there are no variants";
  auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

std::string elements_in_sequence(std::size_t n) {
  return n == 1 ? std::string("1 element in sequence") : std::to_string(n) + " elements in sequence";
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}
std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}
std::string unknown_variant(std::string_view variant, Names names) {
  return "unknown variant `" + text::excerpt(variant) + "`, expected " + accepted(names);
}
std::string invalid_type(const json& value, std::string_view expected) {
  return invalid_type_text(found(value), expected);
}
std::string invalid_type_text(std::string_view found_text, std::string_view expected) {
  return "invalid type: " + std::string(found_text) + ", expected " + std::string(expected);
}
std::string invalid_value(const json& value, std::string_view expected) {
  return "invalid value: " + found(value) + ", expected " + std::string(expected);
}
std::string invalid_length(std::size_t count, std::string_view expected) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(expected);
}

Result<std::string> read_string(const json& v) {
  if (!v.is_string()) return fail(invalid_type(v, "a string"));
  return *v.get_ptr<const json::string_t*>();
}

Result<bool> read_bool(const json& v) {
  if (!v.is_boolean()) return fail(invalid_type(v, "a boolean"));
  return *v.get_ptr<const json::boolean_t*>();
}

namespace {
// A non-negative integer. Values built in code hold such a number in the signed kind (json(5) is
// signed), which means the same as the unsigned kind the parser gives.
std::optional<std::uint64_t> non_negative(const json& v) {
  if (v.is_number_unsigned()) return *v.get_ptr<const json::number_unsigned_t*>();
  // The library's is_number_integer also holds for the unsigned kind, so that kind has to be
  // handled first.
  if (v.is_number_integer()) {
    const auto n = *v.get_ptr<const json::number_integer_t*>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

// A negative number has no non_negative result but is still an integer, so it counts as an invalid
// value. For u32, -1 and 4294967296 are both invalid values, while 1.5 is an invalid type.
template <class T>
Result<T> read_unsigned(const json& v, std::string_view expected) {
  if (auto n = non_negative(v)) {
    if (*n > std::numeric_limits<T>::max()) return fail(invalid_value(v, expected));
    return static_cast<T>(*n);
  }
  if (v.is_number_integer()) return fail(invalid_value(v, expected));
  return fail(invalid_type(v, expected));
}
}  // namespace

Result<std::uint32_t> read_u32(const json& v) {
  return read_unsigned<std::uint32_t>(v, "u32");
}
Result<std::uint64_t> read_u64(const json& v) {
  return read_unsigned<std::uint64_t>(v, "u64");
}

Result<std::int64_t> read_i64(const json& v) {
  if (v.is_number_unsigned()) {
    const auto n = *v.get_ptr<const json::number_unsigned_t*>();
    // 9223372036854775807 passes and 9223372036854775808 is refused; the cast below would turn the
    // latter negative.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(invalid_value(v, "i64"));
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) return *v.get_ptr<const json::number_integer_t*>();
  return fail(invalid_type(v, "i64"));
}

Result<double> read_f64(const json& v) {
  if (v.is_number_float()) return *v.get_ptr<const json::number_float_t*>();
  // Large integers are rounded to the nearest double: 9007199254740993 becomes 9007199254740992.
  // The unsigned kind goes first because the signed test below would accept it too and misread
  // values above the signed range.
  if (v.is_number_unsigned()) return static_cast<double>(*v.get_ptr<const json::number_unsigned_t*>());
  if (v.is_number_integer()) return static_cast<double>(*v.get_ptr<const json::number_integer_t*>());
  return fail(invalid_type(v, "f64"));
}

Result<std::vector<std::string>> read_string_list(const json& v) {
  return read_list(v, read_string);
}

// Copies the array, so the result does not depend on v staying alive.
Result<std::vector<json>> read_value_list(const json& v) {
  if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
  return *v.get_ptr<const json::array_t*>();
}

Result<std::size_t> read_variant_identifier(const json& v, Names names, Context context) {
  if (v.is_string()) {
    const auto& s = *v.get_ptr<const json::string_t*>();
    if (auto i = index_of(s, names)) return *i;
    return fail(unknown_variant(s, names));
  }
  // A number in the direct context falls through to the type error, and so does a negative one
  // when nested. With three names, a nested 2 gives index 2 and a nested 3 is an invalid value.
  if (auto n = non_negative(v); context == Context::nested && n) {
    if (*n < names.size()) return static_cast<std::size_t>(*n);
    return fail(invalid_value(v, "variant index 0 <= i < " + std::to_string(names.size())));
  }
  return fail(invalid_type(v, "variant identifier"));
}

Result<std::size_t> read_unit_enum(const json& v, Names names, Context context) {
  // Only strings are passed on, so a bare variant index is refused here even when nested, with
  // "string or map" as the expectation.
  if (v.is_string()) return read_variant_identifier(v, names, context);
  if (!v.is_object()) return fail(invalid_type(v, "string or map"));
  // Also guarantees that begin() below points at an entry, which an empty object would not have.
  if (v.size() != 1) return fail(invalid_value(v, "map with a single key"));
  const auto entry = v.begin();
  const std::string& key = entry.key();
  const json& value = entry.value();
  auto i = index_of(key, names);
  // The key is judged before its value, so an unknown name is reported even if the value is wrong
  // too.
  if (!i) return fail(unknown_variant(key, names));
  const bool unit = value.is_null() || (context == Context::nested && value.is_object() && value.empty());
  if (!unit) return fail(invalid_type(value, "unit"));
  return *i;
}

Status read_record(const json& v, const RecordShape& shape, std::span<const Member> members, void* record) {
  if (v.is_object()) return read_object(v, shape, members, record);
  // With array_form off, an array gets the same type error as a scalar.
  if (v.is_array() && shape.array_form) return read_array(v, shape, members, record);
  if (!shape.quotes_values) return fail(invalid_type_text(found_kind(v), shape.type_text));
  return fail(invalid_type(v, shape.type_text));
}

}  // namespace platform::record
