#pragma once
// The one way library code writes a line to the error stream. Tests capture the lines instead of
// redirecting the process's own stderr.

#include <string>
#include <string_view>
#include <vector>

namespace platform::diagnostics {

// Writes `text` and a newline to stderr and flushes, or hands it to the capture in place.
void line(std::string_view text);

// While a capture lives, lines of every thread go to it instead of stderr. One at a time.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<std::string> lines() const;
};

}  // namespace platform::diagnostics
