#pragma once
// JSON text in and out. Values are nlohmann::json (objects keep their keys sorted by byte order);
// records that keep a declared key order use nlohmann::ordered_json and the same writers.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::json_text {

using json = nlohmann::json;

// Deepest nesting of arrays and objects that parsing accepts.
inline constexpr std::size_t max_depth = 128;

// Objects whose text repeated a key, keyed by the object's storage (stable while the tree is not
// modified, also when the root value is moved). The value holds the repeated keys in text order.
class DuplicateKeys {
 public:
  // Keys that the text of `object` gave more than once; empty when none (or not an object).
  const std::vector<std::string>& repeated(const json& object) const;
  bool empty() const { return by_object_.empty(); }
  void add(const json::object_t* object, std::string key);
  void remove(const json::object_t* object);

 private:
  struct Repeated {
    std::vector<std::string> in_text_order;
    std::unordered_set<std::string> known;  // so that many repeated keys stay linear
  };
  std::unordered_map<const json::object_t*, Repeated> by_object_;
};

struct Parsed {
  json value;  // a repeated key keeps its last value
  DuplicateKeys duplicates;
};

// What of the input a parse error may quote: the token it stopped at, cut to text::excerpt's
// length, or nothing at all (for files that hold a secret).
enum class InputInErrors { excerpt, none };

// Parses one JSON value. Errors name the line and column ("... at line 3 column 7"); text after the
// value, nesting deeper than `max_depth`, invalid UTF-8 and raw control characters are errors.
std::expected<json, std::string> parse(std::string_view text, InputInErrors input = InputInErrors::excerpt);
std::expected<Parsed, std::string> parse_tracking_duplicates(std::string_view text,
                                                             InputInErrors input = InputInErrors::excerpt);

// Frees the nested values of `value` (which becomes empty) children first. The library's own
// destructor first moves every nested value of a tree into one list, so that no depth can exhaust
// the stack, which for a large parsed tree costs more than the freeing itself. Nesting deeper than
// `max_depth` (values built in code) is left to that destructor.
void release(json& value);

// Compact text: no white space.
std::string write_compact(const json& value);
std::string write_compact(const nlohmann::ordered_json& value);
// The compact text handed to `consume` in consecutive pieces (of some tens of kilobytes), for
// hashing a large value without holding its whole text.
using Consumer = std::function<void(std::string_view piece)>;
void write_compact_chunks(const json& value, const Consumer& consume);
// Writes compact text one piece at a time, for records that would otherwise be built as a tree only
// to be written. The caller gives the pieces in a well-formed order (a key before each member of an
// object); the writer puts the commas and colons between them.
class CompactWriter {
 public:
  CompactWriter& begin_object();
  CompactWriter& end_object();
  CompactWriter& begin_array();
  CompactWriter& end_array();
  CompactWriter& key(std::string_view name);
  CompactWriter& string(std::string_view text);
  CompactWriter& boolean(bool value);
  CompactWriter& null();
  CompactWriter& number(std::uint64_t value);
  CompactWriter& value(const json& value);

  std::string take() { return std::move(text_); }

 private:
  CompactWriter& open(char bracket);
  CompactWriter& close(char bracket);
  void separate();

  std::string text_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

// Two-space indentation, ": " between key and value, no trailing newline; empty containers as {} and [].
std::string write_pretty(const json& value);
std::string write_pretty(const nlohmann::ordered_json& value);

// A floating point number as the writers print it: shortest digits that read back to the same
// value; plain decimal with ".0" on whole values for 1e-5 <= |x| < 1e16, otherwise "1e16", "1.5e-7".
std::string format_float(double value);
// Shortest round-trip digits, always in plain decimal ("100000000000000000000000", "0.0000001").
// With `whole_suffix` a whole value gets ".0".
std::string format_plain_decimal(double value, bool whole_suffix);

// Appends `text` as a JSON string literal: escapes the quotation mark, backslash and control
// characters; everything else (non-ASCII and invalid UTF-8 included) is copied as it is.
void append_quoted(std::string& out, std::string_view text);

}  // namespace platform::json_text
