#include "platform/json_text/parse_errors.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace platform::json_text::detail {
namespace {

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

}  // namespace

std::string parse_error_text(std::string_view text, std::size_t position, const std::string& what,
                             const std::string& token, InputInErrors input) {
  // nlohmann counts the offending character as read. Its message quotes the bytes last read,
  // which may be cut or invalid UTF-8; the error text must stay valid UTF-8 wherever it goes.
  return at(text::utf8_lossy(describe(what, token, input)),
            position_of(text, position == 0 ? 0 : position - 1));
}

std::string too_deep_text(std::string_view text) {
  return at("recursion limit exceeded", position_of(text, too_deep_offset(text)));
}

}  // namespace platform::json_text::detail
