#pragma once
// The form of a timestamp value: date, optional time with seconds, fraction and zone.

#include <string_view>

namespace definition_kernel {

// Whether the whole text has the form
//   ^\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2})?(\.\d+)?(Z|[+-]\d{2}:?\d{2})?)?$
// with \d any Unicode decimal digit and "$" only at the very end (a trailing line break fails).
// Only the form is tested, not the ranges of the numbers.
bool is_timestamp(std::string_view text);

}  // namespace definition_kernel
