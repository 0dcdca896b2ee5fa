#pragma once
// Which shell commands ("plugin:{plugin}|{command}") the page may call. The program's own commands
// carry no "plugin:" prefix and are not in the grant: the page may always call them.

#include <string>
#include <string_view>
#include <vector>

namespace webview_shell {

inline constexpr std::string_view shell_command_prefix = "plugin:";

struct AccessGrant {
  std::string window_label;           // the one window the grant is for
  std::vector<std::string> commands;  // full names, "plugin:dialog|open"

  bool allows(std::string_view window_label, std::string_view command) const;
};

bool is_shell_command(std::string_view command);

// The refusal of a shell command outside the grant.
std::string command_not_allowed_text(std::string_view command, std::string_view window_label);

}  // namespace webview_shell
