#pragma once
// The native dialog service's "open" command: reading its options from the call's arguments
// ({"options": {directory, multiple, title, defaultPath}}) and writing what the user picked.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webview_shell {

inline constexpr std::string_view dialog_open_command = "plugin:dialog|open";

struct OpenDialogOptions {
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> title;
  std::optional<std::string> default_path;
};

// Absent or null options (and absent or null members) take the defaults; unknown keys are ignored.
std::expected<OpenDialogOptions, std::string> read_open_dialog_options(std::string_view args_text);

// The answer's JSON text: null when nothing was picked, a list for a multiple choice, else the path.
std::string picked_answer(const std::vector<std::string>& paths, bool multiple);

}  // namespace webview_shell
