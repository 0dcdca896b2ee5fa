#pragma once
// The two texts of the command bridge: the page-side script that defines
// `window.__veldric__.invoke(cmd, args = {}, options)`, and the reply the native side hands back to
// it. The reply is an envelope, sent as the text of the reply's error (the one form of answer that
// holds no script value), so that a failure reaches the page as a plain string (the promise
// rejects with the error text itself, not with an Error object).
//
// The script is injected into the top frame of the app's own pages only, and carries the sender
// key of that load: every message it posts holds the key, which no other frame can read (it lives
// in the script's closure), so the native side serves a message only when its key matches.

#include <string>
#include <string_view>

namespace webview_shell {

// Name of the script message handler the page posts to.
inline constexpr std::string_view bridge_handler_name = "veldric";

// `sender_key` is written into the script as a JSON string.
std::string bridge_script(std::string_view sender_key);

// {"ok":true,"value":<result>} with the compact result text spliced in, or
// {"ok":false,"error":"<text>"}.
std::string reply_envelope(bool ok, std::string_view text);

}  // namespace webview_shell
