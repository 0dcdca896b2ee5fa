#include "webview_shell/router.hpp"

#include <string>

namespace webview_shell {

std::string command_not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

}  // namespace webview_shell
