#include "webview_shell/gtk/dispatch.hpp"

#include <exception>
#include <string>

#include "platform/text.hpp"

namespace webview_shell {
namespace {

bool route(Call& call, const DispatchTargets& to) {
  if (!is_shell_command(call.command)) return to.router(call, to.states, to.workers);
  if (!to.access.allows(to.window_label, call.command)) {
    call.answer->err(command_not_allowed_text(call.command, to.window_label));
    return true;
  }
  return to.shell_commands && to.shell_commands(call);
}

}  // namespace

void dispatch(Call& call, const DispatchTargets& targets) {
  // Handlers may move the call (and its answer) into a worker task; only a call still held here is
  // answered here.
  auto answer = call.answer;
  const std::string command = call.command;
  try {
    if (!route(call, targets)) answer->err(command_not_found_text(command));
  } catch (const std::exception& e) {
    answer->err(e.what());
  } catch (...) {
    answer->err("command " + platform::text::excerpt(command) + " failed");
  }
}

}  // namespace webview_shell
