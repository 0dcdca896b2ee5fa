#pragma once
// Numbers as the writers print them.

#include <charconv>

#include "platform/json_text/output.hpp"

namespace platform::json_text::detail {

template <class T>
void append_integer(Output& out, T value) {
  char* at = out.cursor(24);
  out.advance(std::to_chars(at, at + 24, value).ptr);
}

// A float in the writers' form (see format_float); a value that is not finite as null.
void append_float(Output& out, double value);

}  // namespace platform::json_text::detail
