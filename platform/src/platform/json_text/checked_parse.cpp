#include "platform/json_text/checked_parse.hpp"

#include <utility>
#include <vector>

#include "platform/json_text/parse_errors.hpp"

namespace platform::json_text::detail {
namespace {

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
    error_ = parse_error_text(text_, position, ex.what(), token, input_);
    return false;
  }

  json take() { return std::move(root_); }
  std::string error() {
    if (!error_.empty()) return error_;
    return too_deep_text(text_);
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

std::expected<json, std::string> build(std::string_view text, DuplicateKeys* duplicates, InputInErrors input) {
  TreeBuilder builder(text, duplicates, input);
  const bool ok =
      json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (duplicates != nullptr) builder.forget_replaced();
  if (!ok) return std::unexpected(builder.error());
  return builder.take();
}

// nlohmann's lexer takes a NUL byte for the end of the input, so text after a value and a NUL would
// pass unread. It is refused as any other text after the value is: the parse runs again with the NUL
// as a control character that the lexer refuses in the same place and words alike, and the error then
// names the NUL itself.
std::string text_after_nul(std::string_view text, InputInErrors input) {
  std::string stand_in(text);
  stand_in[stand_in.find('\0')] = '\x01';
  std::string error = build(stand_in, nullptr, input).error();
  if (auto at = error.rfind("<U+0001>"); at != std::string::npos) error.replace(at, 8, "<U+0000>");
  return error;
}

}  // namespace

std::expected<json, std::string> checked_parse(std::string_view text, DuplicateKeys* duplicates,
                                               InputInErrors input) {
  auto value = build(text, duplicates, input);
  // In a text that parses, a NUL can only follow the value: no value holds a raw control character.
  if (value && text.find('\0') != std::string_view::npos) return std::unexpected(text_after_nul(text, input));
  return value;
}

}  // namespace platform::json_text::detail
