#include "platform/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

// The parser quotes the whole token it read ("...; last read: '<token>'", perhaps followed by
// "; expected ..."), which for an unterminated string is the rest of the text.
std::string shorten_token(std::string message) {
  constexpr std::string_view marker = "; last read: '";
  const auto start = message.find(marker);
  if (start == std::string::npos) return message;
  const auto token = start + marker.size();
  auto end = message.rfind("'; expected ");
  if (end == std::string::npos || end < token) end = message.rfind('\'');
  if (end == std::string::npos || end < token) return message;
  return message.replace(token, end - token, text::excerpt(std::string_view(message).substr(token, end - token)));
}

// nlohmann's messages carry a "[json.exception...] " tag and their own position; keep the description.
std::string describe(const std::string& what) {
  std::string_view s(what);
  if (s.starts_with("[json.exception.")) {
    if (auto end = s.find("] "); end != std::string_view::npos) s.remove_prefix(end + 2);
  }
  if (s.starts_with("parse error")) {
    if (auto colon = s.find(": "); colon != std::string_view::npos) s.remove_prefix(colon + 2);
  }
  return shorten_token(std::string(s));
}

class TreeBuilder : public nlohmann::json_sax<json> {
 public:
  TreeBuilder(std::string_view text, DuplicateKeys* duplicates) : text_(text), duplicates_(duplicates) {}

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
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    // nlohmann counts the offending character as read. Its message quotes the bytes last read,
    // which may be cut or invalid UTF-8; the error text must stay valid UTF-8 wherever it goes.
    error_ = at(text::utf8_lossy(describe(ex.what())), position_of(text_, position == 0 ? 0 : position - 1));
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
  json root_;
  std::vector<json*> stack_;
  std::string key_;
  std::string error_;
  std::vector<json> replaced_;
};

std::expected<json, std::string> parse_into(std::string_view text, DuplicateKeys* duplicates) {
  TreeBuilder builder(text, duplicates);
  const bool ok =
      json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (duplicates != nullptr) builder.forget_replaced();
  if (!ok) return std::unexpected(builder.error());
  return builder.take();
}

// ---- numbers ------------------------------------------------------------------------------------

struct Digits {
  bool negative = false;
  std::string digits;  // significant digits, no leading or trailing zeros (at least one digit)
  int point = 0;       // digits before the decimal point (may be <= 0 or > digits.size())
};

Digits shortest_digits(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, res.ptr - buf);
  Digits d;
  if (s.front() == '-') {
    d.negative = true;
    s.remove_prefix(1);
  }
  const auto e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') d.digits += c;
  int exponent = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  d.point = exponent + 1;
  return d;
}

void append_plain(std::string& out, const Digits& d, bool whole_suffix) {
  const int n = static_cast<int>(d.digits.size());
  if (d.negative) out += '-';
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - n), '0');
    if (whole_suffix) out += ".0";
  } else {
    out.append(d.digits, 0, static_cast<std::size_t>(d.point));
    out += '.';
    out.append(d.digits, static_cast<std::size_t>(d.point));
  }
}

void append_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  const Digits d = shortest_digits(value);
  if (d.point > -5 && d.point <= 16) {
    append_plain(out, d, true);
    return;
  }
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += 'e';
  out += std::to_string(d.point - 1);
}

template <class T>
void append_integer(std::string& out, T value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

// ---- writers ------------------------------------------------------------------------------------

template <class J>
class Writer {
 public:
  Writer(std::string& out, int indent) : out_(out), indent_(indent) {}

  void value(const J& v, int depth) {
    switch (v.type()) {
      case nlohmann::detail::value_t::null:
      case nlohmann::detail::value_t::discarded:
      case nlohmann::detail::value_t::binary:
        out_ += "null";
        break;
      case nlohmann::detail::value_t::boolean:
        out_ += *v.template get_ptr<const typename J::boolean_t*>() ? "true" : "false";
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
      case nlohmann::detail::value_t::array:
        array(*v.template get_ptr<const typename J::array_t*>(), depth);
        break;
      case nlohmann::detail::value_t::object:
        object(*v.template get_ptr<const typename J::object_t*>(), depth);
        break;
    }
  }

 private:
  void array(const typename J::array_t& a, int depth) {
    if (a.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto& element : a) {
      separator(first, depth + 1);
      value(element, depth + 1);
    }
    close(']', depth);
  }
  void object(const typename J::object_t& o, int depth) {
    if (o.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const auto& [key, element] : o) {
      separator(first, depth + 1);
      append_quoted(out_, key);
      out_ += indent_ > 0 ? ": " : ":";
      value(element, depth + 1);
    }
    close('}', depth);
  }
  void separator(bool& first, int depth) {
    if (!first) out_ += ',';
    first = false;
    newline(depth);
  }
  void close(char c, int depth) {
    newline(depth);
    out_ += c;
  }
  void newline(int depth) {
    if (indent_ == 0) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth * indent_), ' ');
  }

  std::string& out_;
  int indent_;
};

template <class J>
std::string write(const J& value, int indent) {
  std::string out;
  out.reserve(128);
  Writer<J>(out, indent).value(value, 0);
  return out;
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

std::expected<json, std::string> parse(std::string_view text) {
  return parse_into(text, nullptr);
}

std::expected<Parsed, std::string> parse_tracking_duplicates(std::string_view text) {
  Parsed parsed;
  auto value = parse_into(text, &parsed.duplicates);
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
  std::string out;
  append_float(out, value);
  return out;
}

std::string format_plain_decimal(double value, bool whole_suffix) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  std::string out;
  if (value == 0) {
    out = std::signbit(value) ? "-0" : "0";
    if (whole_suffix) out += ".0";
    return out;
  }
  append_plain(out, shortest_digits(value), whole_suffix);
  return out;
}

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

}  // namespace platform::json_text
