#include "definition_kernel/engine/timestamp_form.hpp"

#include <cstddef>

#include "definition_kernel/engine/unicode_sets.hpp"
#include "platform/text.hpp"

namespace definition_kernel {
namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }

  // Takes the character when it is one of the ASCII characters in `set`.
  bool take_any_of(std::string_view set) {
    if (at_end() || set.find(text_[pos_]) == std::string_view::npos) return false;
    ++pos_;
    return true;
  }

  bool take_digit() {
    std::size_t next = pos_;
    if (at_end() || !is_decimal_digit(platform::text::decode_utf8(text_, next))) return false;
    pos_ = next;
    return true;
  }

  bool take_digits(int count) {
    for (int i = 0; i < count; ++i) {
      if (!take_digit()) return false;
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Each optional part of the form begins with a character that nothing else may take at that point,
// so taking greedily never needs to go back.
bool zone(Cursor& c) {
  if (c.take_any_of("Z")) return true;
  if (!c.take_any_of("+-") || !c.take_digits(2)) return false;
  c.take_any_of(":");
  return c.take_digits(2);
}

bool time_of_day(Cursor& c) {
  if (!c.take_digits(2) || !c.take_any_of(":") || !c.take_digits(2)) return false;
  if (c.take_any_of(":") && !c.take_digits(2)) return false;
  if (c.take_any_of(".")) {
    if (!c.take_digit()) return false;
    while (c.take_digit()) {
    }
  }
  if (c.at_end()) return true;
  return zone(c);
}

}  // namespace

bool is_timestamp(std::string_view text) {
  Cursor c(text);
  if (!c.take_digits(4) || !c.take_any_of("-") || !c.take_digits(2) || !c.take_any_of("-") ||
      !c.take_digits(2)) {
    return false;
  }
  if (c.at_end()) return true;
  if (!c.take_any_of("T ") || !time_of_day(c)) return false;
  return c.at_end();
}

}  // namespace definition_kernel
