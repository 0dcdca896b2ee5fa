/*
 * Sends each line to stderr or, while a capture is installed, to one process-wide list guarded by
 * the same mutex.
 */
#include "platform/diagnostics.hpp"

#include <cstdio>
#include <mutex>
#include <optional>

namespace platform::diagnostics {
namespace {

std::mutex capture_mutex;
std::optional<std::vector<std::string>> captured;

}  // namespace

void line(std::string_view text) {
  std::lock_guard lock(capture_mutex);
  if (captured) {
    captured->emplace_back(text);
    return;
  }
  // Still under the lock, so no other thread's line can land between this text and its newline.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

Capture::Capture() {
  std::lock_guard lock(capture_mutex);
  captured.emplace();
}

Capture::~Capture() {
  std::lock_guard lock(capture_mutex);
  captured.reset();
}

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(capture_mutex);
  return captured ? *captured : std::vector<std::string>{};
}

}  // namespace platform::diagnostics
