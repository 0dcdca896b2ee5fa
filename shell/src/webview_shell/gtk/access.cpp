/*
 * Matches window label and command name exactly, case included, against the grant, and words the
 * refusal.
 */
#include "webview_shell/gtk/access.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace webview_shell {

bool AccessGrant::allows(std::string_view window, std::string_view command) const {
  return window == window_label && std::ranges::find(commands, command) != commands.end();
}

bool is_shell_command(std::string_view command) { return command.starts_with(shell_command_prefix); }

std::string command_not_allowed_text(std::string_view command, std::string_view window_label) {
  // The name is the caller's and may be of any length, so only an excerpt enters the text.
  return "command " + platform::text::excerpt(command) + " not allowed on window " + std::string(window_label);
}

}  // namespace webview_shell
