#pragma once
// Text helpers: Unicode White_Space trimming, ASCII lower-casing, UTF-8 checks, URL escaping.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// Removes leading and trailing Unicode White_Space (U+0009-000D, 0020, 0085, 00A0, 1680, 2000-200A,
// 2028, 2029, 202F, 205F, 3000). Invalid UTF-8 is never white space.
std::string_view trim(std::string_view s);
bool is_blank(std::string_view s);
std::string ascii_lower(std::string_view s);
bool valid_utf8(std::string_view s);
// Number of code points; each byte of an invalid sequence counts as one.
std::size_t code_point_count(std::string_view s);
// Decodes one code point at `pos`, advancing it; invalid bytes give U+FFFD and advance by one.
char32_t decode_utf8(std::string_view s, std::size_t& pos);
// Appends the UTF-8 encoding of one scalar value.
void append_utf8(std::string& out, char32_t c);
// The text with every invalid byte replaced by U+FFFD (for display of paths and other raw bytes).
std::string utf8_lossy(std::string_view s);
// The same, keeping the text's own storage when it is valid already (long answers mostly are).
std::string into_utf8_lossy(std::string s);
// Outside input quoted in an error text: at most `max_bytes` of it, cut before a character that
// would not fit whole and followed by "…" when cut, so that a huge input gives a short message;
// invalid UTF-8 bytes become U+FFFD (which count towards `max_bytes`), as an error text goes on in JSON.
// Every error that quotes input quotes it through this.
inline constexpr std::size_t excerpt_bytes = 64;
std::string excerpt(std::string_view s, std::size_t max_bytes = excerpt_bytes);
// RFC 3986 percent-encoding of every byte outside A-Z a-z 0-9 "-" "." "_" "~", keeping "/" when asked.
std::string percent_encode(std::string_view text, bool keep_slash);

}  // namespace platform::text
