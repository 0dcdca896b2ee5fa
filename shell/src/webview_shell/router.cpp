/*
 * Builds the error text for an unknown command from an excerpt of its name.
 */
#include "webview_shell/router.hpp"

#include <string>

#include "platform/text.hpp"

namespace webview_shell {

std::string command_not_found_text(std::string_view command) {
  return "command " + platform::text::excerpt(command) + " not found";
}

}  // namespace webview_shell
