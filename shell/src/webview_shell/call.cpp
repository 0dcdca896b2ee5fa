#include "webview_shell/call.hpp"

#include <utility>

#include "platform/text.hpp"

namespace webview_shell {

Answer::Answer(Sink sink) : sink_(std::move(sink)) {}

Answer::~Answer() {
  if (!answered_.load()) reply(false, "command ended without an answer");
}

void Answer::ok(std::string compact_json) { reply(true, std::move(compact_json)); }

void Answer::err(std::string text) { reply(false, std::move(text)); }

void Answer::reply(bool ok, std::string text) {
  if (answered_.exchange(true)) return;
  try {
    sink_(ok, platform::text::into_utf8_lossy(std::move(text)));
  } catch (...) {
    // The sink belongs to the shell or a test; a failing sink must not unwind into the command.
  }
}

}  // namespace webview_shell
