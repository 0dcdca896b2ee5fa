#pragma once
// The two texts of the command bridge: the page-side script that defines
// `window.__veldric__.invoke(cmd, args = {}, options)`, and the reply the native side hands back to
// it. The reply is an envelope so that a failure reaches the page as a plain string (the promise
// rejects with the error text itself, not with an Error object).

#include <string>
#include <string_view>

namespace webview_shell {

// Name of the script message handler the page posts to.
inline constexpr std::string_view bridge_handler_name = "veldric";

std::string bridge_script();

// {"ok":true,"value":<result>} with the compact result text spliced in, or
// {"ok":false,"error":"<text>"}.
std::string reply_envelope(bool ok, std::string_view text);

}  // namespace webview_shell
