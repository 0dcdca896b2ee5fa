#pragma once
// JSON string literals, written to any sink with put(char) and put(std::string_view).

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/json_text/output.hpp"

namespace platform::json_text::detail {

// The bytes of the eight in `w` that are a control character, '"' or '\\', each as its high bit
// (bytes < 0x20 by the borrow of a subtraction, the two others as zero bytes after an exclusive or).
// A borrow may also mark bytes after the first marked one, never before it.
inline std::uint64_t escape_marks(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  return ((w - ones * 0x20) & ~w & highs) | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'));
}

inline bool needs_escape(std::uint64_t w) {
  return escape_marks(w) != 0;
}

// Position of the first marked byte in memory order.
inline std::size_t first_marked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

inline constexpr auto escaped = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = table['\\'] = true;
  return table;
}();

// Length of the run of `text` from `from` on that is copied as it is, found eight bytes at a time.
inline std::size_t plain_run(std::string_view text, std::size_t from) {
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

// The same into the writers' buffer, in one pass: eight bytes at a time are stored ahead and the
// cursor moves past those that need no escape, so a run is copied as it is checked.
inline void append_quoted(Output& out, std::string_view text) {
  const char* from = text.data();
  const char* const end = from + text.size();
  // Room for the rest of the text, the closing quote and one whole word stored past it.
  auto room = [&] { return out.cursor(static_cast<std::size_t>(end - from) + 1 + 8); };
  char* at = room();
  *at++ = '"';
  for (;;) {
    while (end - from >= 8) {
      std::uint64_t w;
      std::memcpy(&w, from, 8);
      std::memcpy(at, &w, 8);
      if (const std::uint64_t marks = escape_marks(w)) {
        const std::size_t plain = first_marked(marks);
        at += plain;
        from += plain;
        break;
      }
      at += 8;
      from += 8;
    }
    while (from != end && !escaped[static_cast<unsigned char>(*from)]) *at++ = *from++;
    if (from == end) break;
    out.advance(at);
    append_escape(out, static_cast<unsigned char>(*from++));
    at = room();
  }
  *at++ = '"';
  out.advance(at);
}

// The bytes of a word that are the first `n` < 8 in memory.
inline std::uint64_t first_bytes(std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) return (std::uint64_t{1} << (8 * n)) - 1;
  return ~(~std::uint64_t{0} >> (8 * n));
}

// A string of the tree, most often a key or a short value. A string's storage holds capacity() + 1
// bytes, at least 16 (the short-string buffer), so one under 16 bytes long is checked and copied as
// two whole words, with no loop over its bytes. What stands past its end is not written, and its
// marks are masked off (at worst a borrow from them marks a byte before them, which only sends the
// string the long way).
inline void append_quoted(Output& out, const std::string& text) {
  const std::size_t n = text.size();
  if (n >= 16 || text.capacity() < 15) return append_quoted(out, std::string_view(text));
  std::uint64_t w[2];
  std::memcpy(w, text.data(), 16);
  const std::uint64_t live[2] = {n >= 8 ? ~std::uint64_t{0} : first_bytes(n), n >= 8 ? first_bytes(n - 8) : 0};
  if ((escape_marks(w[0]) & live[0]) | (escape_marks(w[1]) & live[1]))
    return append_quoted(out, std::string_view(text));
  char* at = out.cursor(16 + 2);
  *at = '"';
  std::memcpy(at + 1, w, 16);
  at[n + 1] = '"';
  out.advance(at + n + 2);
}

}  // namespace platform::json_text::detail
