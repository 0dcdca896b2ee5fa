#include "platform/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/text.hpp"

namespace platform::json_text {
namespace {

const std::vector<std::string> no_keys;

struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Line and column (1-based, in bytes) of the byte at `offset`.
Position position_of(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  Position p;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = offset - line_start + 1;
  return p;
}

std::string at(std::string_view message, Position p) {
  std::string out(message);
  out += " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
  return out;
}

// The offset of the bracket that first exceeds `max_depth`, in text that is valid up to there.
std::size_t too_deep_offset(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > max_depth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// The parser's messages quote the token it read last, whole, in two shapes: "...; last read:
// '<token>'" (perhaps followed by "; expected ...") and "number overflow parsing '<token>'". For an
// unterminated string or a long number that token is most of the text. It is cut to an excerpt, or
// left out with the words that introduce it.
struct QuotedToken {
  std::string_view before;        // the words in front of the quoted token
  std::string_view without_token;  // what stands for words and token when the input is left out
};
constexpr QuotedToken quoted_token_shapes[] = {
    {"; last read: ", ""},
    {"number overflow parsing ", "number overflow"},
};

std::string without_whole_token(std::string message, const std::string& token, InputInErrors input) {
  for (const auto& shape : quoted_token_shapes) {
    const std::string quoted = std::string(shape.before) + "'" + token + "'";
    const auto start = message.rfind(quoted);
    if (start == std::string::npos) continue;
    const std::string replacement = input == InputInErrors::none
                                        ? std::string(shape.without_token)
                                        : std::string(shape.before) + "'" + text::excerpt(token) + "'";
    message.replace(start, quoted.size(), replacement);
  }
  return message;
}

// nlohmann's messages carry a "[json.exception...] " tag and their own position; keep the description.
std::string describe(const std::string& what, const std::string& token, InputInErrors input) {
  std::string_view s(what);
  if (s.starts_with("[json.exception.")) {
    if (auto end = s.find("] "); end != std::string_view::npos) s.remove_prefix(end + 2);
  }
  if (s.starts_with("parse error")) {
    if (auto colon = s.find(": "); colon != std::string_view::npos) s.remove_prefix(colon + 2);
  }
  return without_whole_token(std::string(s), token, input);
}

class TreeBuilder : public nlohmann::json_sax<json> {
 public:
  TreeBuilder(std::string_view text, DuplicateKeys* duplicates, InputInErrors input)
      : text_(text), duplicates_(duplicates), input_(input) {}

  bool null() override { return add(json(nullptr)); }
  bool boolean(bool v) override { return add(json(v)); }
  bool number_integer(number_integer_t v) override {
    // Only "-0" reaches here as zero (non-negative integers arrive unsigned). Without a fraction or
    // an exponent it is the integer 0, of the same kind as "0", so both hash and compare alike.
    if (v == 0) return add(json(number_unsigned_t{0}));
    return add(json(v));
  }
  bool number_unsigned(number_unsigned_t v) override { return add(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return add(json(v)); }
  bool string(string_t& v) override { return add(json(std::move(v))); }
  bool binary(binary_t&) override { return add(json(nullptr)); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& ex) override {
    // nlohmann counts the offending character as read. Its message quotes the bytes last read,
    // which may be cut or invalid UTF-8; the error text must stay valid UTF-8 wherever it goes.
    error_ = at(text::utf8_lossy(describe(ex.what(), token, input_)),
                position_of(text_, position == 0 ? 0 : position - 1));
    return false;
  }

  json take() { return std::move(root_); }
  std::string error() {
    if (!error_.empty()) return error_;
    return at("recursion limit exceeded", position_of(text_, too_deep_offset(text_)));
  }
  // Values replaced by a repeated key stay alive until parsing ends, so that no later object can
  // take over the address under which their own repeated keys are recorded; then their records go.
  void forget_replaced() {
    for (const auto& v : replaced_) forget(v);
    replaced_.clear();
  }

 private:
  bool open(json&& container) {
    if (stack_.size() >= max_depth) return false;
    json* slot = place(std::move(container));
    stack_.push_back(slot);
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
  bool add(json&& v) {
    place(std::move(v));
    return true;
  }
  json* place(json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json* parent = stack_.back();
    if (parent->is_array()) {
      auto& array = parent->get_ref<json::array_t&>();
      array.push_back(std::move(v));
      return &array.back();
    }
    auto& object = parent->get_ref<json::object_t&>();
    auto [it, inserted] = object.try_emplace(std::move(key_));
    if (!inserted && duplicates_ != nullptr) {
      duplicates_->add(&object, it->first);
      replaced_.push_back(std::move(it->second));
    }
    it->second = std::move(v);
    return &it->second;
  }
  void forget(const json& v) {
    if (v.is_object()) {
      duplicates_->remove(&v.get_ref<const json::object_t&>());
      for (const auto& [k, child] : v.items()) forget(child);
    } else if (v.is_array()) {
      for (const auto& child : v) forget(child);
    }
  }

  std::string_view text_;
  DuplicateKeys* duplicates_;
  InputInErrors input_;
  json root_;
  std::vector<json*> stack_;
  std::string key_;
  std::string error_;
  std::vector<json> replaced_;
};

// Reads well-formed text only, into exactly the value that the checked parse below builds, and gives
// up at anything else (an error, an escaped code point, a number that does not fit its kind, deep
// nesting), leaving it to the checked parse, which alone words errors. Most input is well-formed:
// this reads it several times faster than the checked parse, whose lexer records every byte it reads
// for its messages.
class WellFormedReader {
 public:
  explicit WellFormedReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<json> read() {
    json root;
    if (!value(root, 0)) return std::nullopt;
    skip_space();
    if (p_ != end_) return std::nullopt;
    return root;
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool at(char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool value(json& out, std::size_t depth) {
    skip_space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return literal("true", out, json(true));
      case 'f':
        return literal("false", out, json(false));
      case 'n':
        return literal("null", out, json(nullptr));
      default:
        return number(out);
    }
  }

  bool literal(std::string_view word, json& out, json v) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    out = std::move(v);
    return true;
  }

  bool object(json& out, std::size_t depth) {
    if (depth >= max_depth) return false;
    ++p_;
    out = json::object();
    auto& entries = out.get_ref<json::object_t&>();
    if (at('}')) return true;
    do {
      skip_space();
      if (p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!string(key) || !at(':')) return false;
      // A repeated key keeps its last value, as in the checked parse.
      auto entry = entries.try_emplace(entries.end(), std::move(key));
      if (!value(entry->second, depth)) return false;
    } while (at(','));
    return at('}');
  }

  bool array(json& out, std::size_t depth) {
    if (depth >= max_depth) return false;
    ++p_;
    out = json::array();
    auto& elements = out.get_ref<json::array_t&>();
    if (at(']')) return true;
    do {
      elements.emplace_back();
      if (!value(elements.back(), depth)) return false;
    } while (at(','));
    return at(']');
  }

  // The length of the well-formed UTF-8 sequence at `p_` that starts with a byte of 0x80 or more,
  // or 0.
  std::size_t sequence_length() const {
    const auto byte = [&](std::size_t i) {
      return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0u;
    };
    const auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    const unsigned lead = byte(0);
    if (in(lead, 0xC2, 0xDF)) return in(byte(1), 0x80, 0xBF) ? 2 : 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
    if (in(lead, 0xE0, 0xEF)) return in(byte(1), lo, hi) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
    if (in(lead, 0xF0, 0xF4))
      return in(byte(1), lo, hi) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  bool string(std::string& out) {
    ++p_;
    for (;;) {
      const char* run = p_;
      while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      out.append(run, p_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t n = sequence_length();
        if (n == 0) return false;
        out.append(p_, n);
        p_ += n;
        continue;
      }
      if (++p_ == end_) return false;
      switch (*p_++) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        default: return false;  // \u and anything else: the checked parse reads it
      }
    }
  }

  bool digits() {
    const char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  bool number(json& out) {
    const char* start = p_;
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0')
      ++p_;
    else if (!(*p_ >= '1' && *p_ <= '9') || !digits())
      return false;
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      whole = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      whole = false;
    }
    // Integers that do not fit their kind become floats in the checked parse: left to it.
    if (whole && negative) {
      std::int64_t v = 0;
      if (std::from_chars(start, p_, v).ec != std::errc()) return false;
      // "-0" is the integer 0, of the same kind as "0".
      out = v == 0 ? json(std::uint64_t{0}) : json(v);
      return true;
    }
    if (whole) {
      std::uint64_t v = 0;
      if (std::from_chars(start, p_, v).ec != std::errc()) return false;
      out = v;
      return true;
    }
    double v = 0;
    if (std::from_chars(start, p_, v).ec != std::errc() || !std::isfinite(v)) return false;
    out = v;
    return true;
  }

  const char* p_;
  const char* end_;
};

std::expected<json, std::string> parse_into(std::string_view text, DuplicateKeys* duplicates,
                                            InputInErrors input) {
  if (duplicates == nullptr)
    if (auto value = WellFormedReader(text).read()) return std::move(*value);
  TreeBuilder builder(text, duplicates, input);
  const bool ok =
      json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (duplicates != nullptr) builder.forget_replaced();
  if (!ok) return std::unexpected(builder.error());
  return builder.take();
}

void release_below(json& value, std::size_t depth) {
  if (depth == max_depth) return;
  if (auto* members = value.get_ptr<json::object_t*>()) {
    for (auto& [key, member] : *members) release_below(member, depth + 1);
    members->clear();
  } else if (auto* elements = value.get_ptr<json::array_t*>()) {
    for (auto& element : *elements) release_below(element, depth + 1);
    elements->clear();
  }
}

// ---- output -------------------------------------------------------------------------------------

// Appends to a string through a raw cursor: the writers emit a few bytes per value, and the string's
// own appends (checked, often not inlined) cost more than the rest of the writing. With a consumer,
// the text is handed on in pieces of about `chunk` bytes and the buffer reused, so that a large value
// never stands as one text.
class Output {
 public:
  static constexpr std::size_t chunk = 64 * 1024;

  explicit Output(std::string& text, const Consumer* consume = nullptr) : text_(text), consume_(consume) {
    const std::size_t in_use = text.size();
    text_.resize(in_use + (consume ? chunk + 256 : 256));
    pos_ = text_.data() + in_use;
    end_ = text_.data() + text_.size();
  }
  ~Output() { text_.resize(used()); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  [[gnu::always_inline]] void put(char c) {
    if (pos_ == end_) reserve(1);
    *pos_++ = c;
  }
  [[gnu::always_inline]] void put(std::string_view s) {
    const std::size_t n = s.size();
    if (static_cast<std::size_t>(end_ - pos_) < n) reserve(n);
    // Most pieces are short keys and digits, for which a call to memcpy costs more than the copy.
    if (n >= 8 && n <= 16) {
      std::memcpy(pos_, s.data(), 8);
      std::memcpy(pos_ + n - 8, s.data() + n - 8, 8);
    } else if (n < 8) {
      for (std::size_t i = 0; i < n; ++i) pos_[i] = s[i];
    } else {
      std::memcpy(pos_, s.data(), n);
    }
    pos_ += n;
  }
  void fill(std::size_t n, char c) {
    if (static_cast<std::size_t>(end_ - pos_) < n) reserve(n);
    std::memset(pos_, c, n);
    pos_ += n;
  }
  // Room for `n` bytes written through `cursor`, which is then advanced with `advance`.
  char* cursor(std::size_t n) {
    if (static_cast<std::size_t>(end_ - pos_) < n) reserve(n);
    return pos_;
  }
  void advance(char* to) { pos_ = to; }

  // Between values: hands a filled piece to the consumer.
  void maybe_flush() {
    if (consume_ != nullptr && used() >= chunk) flush();
  }
  void flush() {
    if (consume_ == nullptr || used() == 0) return;
    (*consume_)(std::string_view(text_.data(), used()));
    pos_ = text_.data();
  }

 private:
  std::size_t used() const { return static_cast<std::size_t>(pos_ - text_.data()); }
  void reserve(std::size_t n) {
    const std::size_t in_use = used();
    text_.resize(std::max(in_use + n, 2 * text_.size()));
    pos_ = text_.data() + in_use;
    end_ = text_.data() + text_.size();
  }

  std::string& text_;
  const Consumer* consume_;
  char* pos_;
  char* end_;
};

// ---- numbers ------------------------------------------------------------------------------------

// The shortest round-trip digits of a finite non-zero value, without allocating.
struct Digits {
  bool negative = false;
  char digits[24];  // significant digits, no leading or trailing zeros (at least one digit)
  int count = 0;
  int point = 0;  // digits before the decimal point (may be <= 0 or > count)

  std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};

Digits shortest_digits(double value) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  Digits d;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits[d.count++] = *p;
  ++p;
  int exponent = 0;
  std::from_chars(p + (*p == '+' ? 1 : 0), res.ptr, exponent);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  d.point = exponent + 1;
  return d;
}

void append_plain(Output& out, const Digits& d, bool whole_suffix) {
  const std::string_view digits = d.view();
  if (d.negative) out.put('-');
  if (d.point <= 0) {
    out.put("0.");
    out.fill(static_cast<std::size_t>(-d.point), '0');
    out.put(digits);
  } else if (d.point >= d.count) {
    out.put(digits);
    out.fill(static_cast<std::size_t>(d.point - d.count), '0');
    if (whole_suffix) out.put(".0");
  } else {
    out.put(digits.substr(0, static_cast<std::size_t>(d.point)));
    out.put('.');
    out.put(digits.substr(static_cast<std::size_t>(d.point)));
  }
}

template <class T>
void append_integer(Output& out, T value) {
  char* at = out.cursor(24);
  out.advance(std::to_chars(at, at + 24, value).ptr);
}

void append_float(Output& out, double value) {
  if (!std::isfinite(value)) {
    out.put("null");
    return;
  }
  if (value == 0) {
    out.put(std::signbit(value) ? std::string_view("-0.0") : std::string_view("0.0"));
    return;
  }
  const Digits d = shortest_digits(value);
  if (d.point > -5 && d.point <= 16) {
    append_plain(out, d, true);
    return;
  }
  if (d.negative) out.put('-');
  out.put(d.digits[0]);
  if (d.count > 1) {
    out.put('.');
    out.put(d.view().substr(1));
  }
  out.put('e');
  append_integer(out, d.point - 1);
}

// ---- strings ------------------------------------------------------------------------------------

// Whether any of the eight bytes of `w` is a control character, '"' or '\\' (bytes < 0x20 by the
// borrow of a subtraction, the two others as zero bytes after an exclusive or).
bool needs_escape(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  return (((w - ones * 0x20) & ~w & highs) | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0;
}

constexpr auto escaped = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = table['\\'] = true;
  return table;
}();

// Length of the run of `text` from `from` on that is copied as it is, found eight bytes at a time.
std::size_t plain_run(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (needs_escape(w)) break;
  }
  while (i < text.size() && !escaped[static_cast<unsigned char>(text[i])]) ++i;
  return i - from;
}

template <class Sink>
void append_escape(Sink& out, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out.put("\\\"");
      break;
    case '\\':
      out.put("\\\\");
      break;
    case '\b':
      out.put("\\b");
      break;
    case '\f':
      out.put("\\f");
      break;
    case '\n':
      out.put("\\n");
      break;
    case '\r':
      out.put("\\r");
      break;
    case '\t':
      out.put("\\t");
      break;
    default:
      out.put("\\u00");
      out.put(hex[c >> 4]);
      out.put(hex[c & 0xF]);
  }
}

template <class Sink>
void append_quoted(Sink& out, std::string_view text) {
  out.put('"');
  for (std::size_t i = 0;;) {
    const std::size_t run = plain_run(text, i);
    out.put(text.substr(i, run));
    i += run;
    if (i == text.size()) break;
    append_escape(out, static_cast<unsigned char>(text[i++]));
  }
  out.put('"');
}

// ---- writers ------------------------------------------------------------------------------------

// Writes a value of any depth: the containers being written stand on an explicit stack, not on the
// call stack, so that a value built in code, which no nesting limit guards, is written like any other.
template <class J>
class Writer {
 public:
  Writer(Output& out, int indent) : out_(out), indent_(indent) { open_.reserve(32); }

  void write(const J& root) {
    for (const J* next = &root;;) {
      if (next != nullptr) start(*next);
      if (open_.empty()) return;
      next = next_child(open_.back());
    }
  }

 private:
  using Array = typename J::array_t;
  using Object = typename J::object_t;

  // A container being written, and the element to write next.
  struct Open {
    bool is_object;
    bool first = true;
    typename Array::const_iterator element{}, elements_end{};
    typename Object::const_iterator entry{}, entries_end{};
  };

  // Writes a scalar or an empty container whole; opens any other container.
  void start(const J& v) {
    switch (v.type()) {
      case nlohmann::detail::value_t::null:
      case nlohmann::detail::value_t::discarded:
      case nlohmann::detail::value_t::binary:
        out_.put("null");
        break;
      case nlohmann::detail::value_t::boolean:
        out_.put(*v.template get_ptr<const typename J::boolean_t*>() ? std::string_view("true")
                                                                     : std::string_view("false"));
        break;
      case nlohmann::detail::value_t::number_unsigned:
        append_integer(out_, *v.template get_ptr<const typename J::number_unsigned_t*>());
        break;
      case nlohmann::detail::value_t::number_integer:
        append_integer(out_, *v.template get_ptr<const typename J::number_integer_t*>());
        break;
      case nlohmann::detail::value_t::number_float:
        append_float(out_, *v.template get_ptr<const typename J::number_float_t*>());
        break;
      case nlohmann::detail::value_t::string:
        append_quoted(out_, *v.template get_ptr<const typename J::string_t*>());
        break;
      case nlohmann::detail::value_t::array: {
        const auto& a = *v.template get_ptr<const Array*>();
        if (a.empty()) {
          out_.put("[]");
          break;
        }
        out_.put('[');
        open_.push_back(Open{.is_object = false, .element = a.begin(), .elements_end = a.end()});
        return;
      }
      case nlohmann::detail::value_t::object: {
        const auto& o = *v.template get_ptr<const Object*>();
        if (o.empty()) {
          out_.put("{}");
          break;
        }
        out_.put('{');
        open_.push_back(Open{.is_object = true, .entry = o.begin(), .entries_end = o.end()});
        return;
      }
    }
    out_.maybe_flush();
  }

  // The next element of the innermost open container, after its separator (and key); null when
  // the container is done, which is then closed.
  const J* next_child(Open& open) {
    if (open.is_object) {
      if (open.entry == open.entries_end) return close('}');
      separator(open);
      const auto& [key, element] = *open.entry++;
      append_quoted(out_, key);
      out_.put(indent_ > 0 ? std::string_view(": ") : std::string_view(":"));
      return &element;
    }
    if (open.element == open.elements_end) return close(']');
    separator(open);
    return &*open.element++;
  }

  void separator(Open& open) {
    if (!open.first) out_.put(',');
    open.first = false;
    newline(open_.size());
  }

  const J* close(char bracket) {
    open_.pop_back();
    newline(open_.size());
    out_.put(bracket);
    out_.maybe_flush();
    return nullptr;
  }

  void newline(std::size_t depth) {
    if (indent_ == 0) return;
    out_.put('\n');
    out_.fill(depth * static_cast<std::size_t>(indent_), ' ');
  }

  Output& out_;
  int indent_;
  std::vector<Open> open_;
};

template <class J>
std::string write(const J& value, int indent) {
  std::string text;
  {
    Output out(text);
    Writer<J>(out, indent).write(value);
  }
  return text;
}

}  // namespace

const std::vector<std::string>& DuplicateKeys::repeated(const json& object) const {
  if (by_object_.empty() || !object.is_object()) return no_keys;
  auto it = by_object_.find(&object.get_ref<const json::object_t&>());
  return it == by_object_.end() ? no_keys : it->second.in_text_order;
}

void DuplicateKeys::add(const json::object_t* object, std::string key) {
  auto& repeated = by_object_[object];
  if (repeated.known.insert(key).second) repeated.in_text_order.push_back(std::move(key));
}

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

std::string write_compact(const json& value) {
  return write(value, 0);
}
std::string write_compact(const nlohmann::ordered_json& value) {
  return write(value, 0);
}
std::string write_pretty(const json& value) {
  return write(value, 2);
}
std::string write_pretty(const nlohmann::ordered_json& value) {
  return write(value, 2);
}

std::string format_float(double value) {
  std::string text;
  {
    Output out(text);
    append_float(out, value);
  }
  return text;
}

std::string format_plain_decimal(double value, bool whole_suffix) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  std::string text;
  if (value == 0) {
    text = std::signbit(value) ? "-0" : "0";
    if (whole_suffix) text += ".0";
    return text;
  }
  {
    Output out(text);
    append_plain(out, shortest_digits(value), whole_suffix);
  }
  return text;
}

void append_quoted(std::string& out, std::string_view text) {
  Output output(out);
  append_quoted(output, text);
}

namespace {

// Appends straight to a string, for writers that emit one piece at a time.
struct StringSink {
  std::string& text;
  void put(char c) { text.push_back(c); }
  void put(std::string_view piece) { text.append(piece); }
};

}  // namespace

CompactWriter& CompactWriter::begin_object() {
  return open('{');
}
CompactWriter& CompactWriter::end_object() {
  return close('}');
}
CompactWriter& CompactWriter::begin_array() {
  return open('[');
}
CompactWriter& CompactWriter::end_array() {
  return close(']');
}

CompactWriter& CompactWriter::key(std::string_view name) {
  separate();
  StringSink sink{text_};
  append_quoted(sink, name);
  text_.push_back(':');
  after_key_ = true;
  return *this;
}

CompactWriter& CompactWriter::string(std::string_view text) {
  separate();
  StringSink sink{text_};
  append_quoted(sink, text);
  return *this;
}

CompactWriter& CompactWriter::boolean(bool value) {
  separate();
  text_.append(value ? "true" : "false");
  return *this;
}

CompactWriter& CompactWriter::null() {
  separate();
  text_.append("null");
  return *this;
}

CompactWriter& CompactWriter::number(std::uint64_t value) {
  separate();
  char digits[24];
  text_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  return *this;
}

CompactWriter& CompactWriter::value(const json& value) {
  separate();
  Output out(text_);
  Writer<json>(out, 0).write(value);
  return *this;
}

CompactWriter& CompactWriter::open(char bracket) {
  separate();
  text_.push_back(bracket);
  first_.push_back(true);
  return *this;
}

CompactWriter& CompactWriter::close(char bracket) {
  text_.push_back(bracket);
  first_.pop_back();
  return *this;
}

void CompactWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) text_.push_back(',');
  first_.back() = false;
}

void write_compact_chunks(const json& value, const Consumer& consume) {
  std::string buffer;
  Output out(buffer, &consume);
  Writer<json>(out, 0).write(value);
  out.flush();
}

}  // namespace platform::json_text
