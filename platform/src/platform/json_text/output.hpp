#pragma once
// The writers' output buffer.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/json_text.hpp"

namespace platform::json_text::detail {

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

}  // namespace platform::json_text::detail
