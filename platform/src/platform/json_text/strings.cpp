/*
 * Appends text to a string as a quoted, escaped JSON literal.
 */
#include "platform/json_text/strings.hpp"

#include "platform/json_text/output.hpp"

namespace platform::json_text {

void append_quoted(std::string& out, std::string_view text) {
  // Its destructor trims `out` to the bytes written.
  detail::Output output(out);
  detail::append_quoted(output, text);
}

}  // namespace platform::json_text
