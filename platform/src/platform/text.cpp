/*
 * Decodes, checks, trims and repairs UTF-8 held in plain byte strings, and escapes bytes for URLs.
 * The decoding rests on decode_valid, which reads one code point strictly and moves the position
 * past it, or by one byte when the sequence is invalid. Its callers decide what an invalid byte
 * means: decode_utf8 gives U+FFFD, trim stops there and valid_utf8 fails. The position moves at
 * each call, so loops over it end, but it must lie inside the text.
 */
#include "platform/text.hpp"

#include <algorithm>
#include <optional>

namespace platform::text {
namespace {

constexpr char32_t invalid = 0xFFFD;

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

namespace {

// One code point at `pos`; on an invalid sequence nothing and `pos` advanced by one byte.
std::optional<char32_t> decode_valid(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 could begin only overlong forms, and 0xF5 and above only values past U+10FFFF.
  // Such bytes, like a stray continuation byte, leave len at 0 and count as invalid.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  }
  bool ok = len > 0 && pos + len <= s.size();
  for (std::size_t i = 1; ok && i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    ok = is_continuation(b);
    cp = (cp << 6) | (b & 0x3F);
  }
  // Well-formed bits can still be invalid: E0 80 AF gives 0x2F, below the minimum of 0x800, and ED
  // A0 80 gives the surrogate 0xD800.
  if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // One byte only, so that a good character behind a broken lead byte is still found: C3 41
    // gives one invalid byte and then "A".
    ++pos;
    return std::nullopt;
  }
  pos += len;
  return cp;
}

// Start of the code point that ends just before `end`, or end - 1 when the bytes do not form one.
std::size_t previous_start(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(s[start]))) --start;
  std::size_t pos = start;
  // The decode must end exactly at `end`. For 41 80 the walk back reaches the "A", which ends one
  // byte early, so the stray 80 stands alone.
  return decode_valid(s, pos) && pos == end ? start : end - 1;
}

bool white_at(std::string_view s, std::size_t& pos) {
  // Moves `pos` even when the answer is no, so trim passes a copy.
  auto c = decode_valid(s, pos);
  return c && is_white_space(*c);
}

}  // namespace

char32_t decode_utf8(std::string_view s, std::size_t& pos) {
  return decode_valid(s, pos).value_or(invalid);
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!white_at(s, next)) break;
    begin = next;
  }
  std::size_t end = s.size();
  // For text that is all white space, begin has already reached the end and this loop does not
  // run.
  while (end > begin) {
    const std::size_t start = previous_start(s, end);
    std::size_t pos = start;
    if (!white_at(s, pos) || pos != end) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

bool is_blank(std::string_view s) {
  return trim(s).empty();
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // Bytes from 0x80 up stay as they are, so UTF-8 sequences survive and no locale plays a part.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool valid_utf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size())
    if (!decode_valid(s, pos)) return false;
  return true;
}

std::size_t code_point_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); ++count) decode_utf8(s, pos);
  return count;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8_lossy(std::string_view s) {
  if (valid_utf8(s)) return std::string(s);
  std::string out;
  // Each invalid byte grows from one byte to three, so the spare 8 cover four of them before the
  // string has to grow.
  out.reserve(s.size() + 8);
  for (std::size_t pos = 0; pos < s.size();) append_utf8(out, decode_utf8(s, pos));
  return out;
}

std::string into_utf8_lossy(std::string s) {
  if (valid_utf8(s)) return s;
  return utf8_lossy(s);
}

std::string excerpt(std::string_view s, std::size_t max_bytes) {
  // Every input byte gives at least one byte of the repaired text, so the bytes past `max_bytes`
  // cannot show: only the head is repaired, however long the input.
  std::string head = utf8_lossy(s.substr(0, max_bytes + 1));
  // Both sizes matter, as repair can outgrow the limit: 30 invalid bytes fit into 64, but their
  // replacements take 90.
  if (s.size() <= max_bytes && head.size() <= max_bytes) return head;
  std::size_t cut = std::min(max_bytes, head.size());
  // A sequence is at most four bytes: step back over at most three continuation bytes.
  for (int back = 0;
       back < 3 && cut > 0 && cut < head.size() && is_continuation(static_cast<unsigned char>(head[cut]));
       ++back)
    --cut;
  // The head is valid UTF-8, so the cut now stands at the start of a character. With a limit of 64
  // and a three-byte character at 62 to 64, it went from 64 to 62. The three bytes of the ellipsis
  // come on top of the limit.
  head.resize(cut);
  return head + "\u2026";
}

std::string percent_encode(std::string_view text, bool keep_slash) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because a negative char would index hex out of range. The bytes C3 A9 become %C3%A9.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || (keep_slash && c == '/');
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace platform::text
