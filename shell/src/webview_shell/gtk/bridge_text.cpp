/*
 * Builds the two texts that the page and the program exchange through. The script puts a frozen
 * `invoke` on the window, which posts the command, its arguments and the key, then unpacks the
 * envelope that comes back as a rejection. Both functions must agree on the members `ok`, `value`
 * and `error`.
 */
#include "webview_shell/gtk/bridge_text.hpp"

#include "platform/json_text.hpp"

namespace webview_shell {

std::string bridge_script(std::string_view sender_key) {
  // The handler is captured at document start, so later page code cannot swap it; arguments
  // travel as JSON text, where undefined members vanish (an absent key, as the router expects).
  std::string script = R"js((() => {
  const handler = window.webkit.messageHandlers.)js";
  script += bridge_handler_name;
  script += R"js(;
  const post = handler.postMessage.bind(handler);
  const key = )js";
  // Quoting makes the key a complete string literal, whatever characters it holds.
  platform::json_text::append_quoted(script, sender_key);
  script += R"js(;
  function invoke(cmd, args = {}, options) {
    let message;
    try {
      const text = JSON.stringify(args);
      message = { cmd: String(cmd), args: text === undefined ? "null" : text, key };
    } catch (error) {
      return Promise.reject(String(error));
    }
    // Every answer comes back as the text of the reply's error, an envelope; anything else is the
    // engine's own failure to deliver the message.
    return post(message).then(
      () => { throw "the bridge gave no answer"; },
      (failure) => {
        let envelope;
        try {
          envelope = JSON.parse(failure instanceof Error ? failure.message : "");
        } catch {
          throw String(failure);
        }
        if (envelope.ok) return envelope.value;
        throw envelope.error;
      });
  }
  Object.defineProperty(window, "__veldric__", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
  });
})();
)js";
  return script;
}

std::string reply_envelope(bool ok, std::string_view text) {
  std::string out;
  // The fixed parts take 20 bytes for a value and 23, quotes included, for an error; escapes can
  // still grow the string.
  out.reserve(text.size() + 24);
  if (ok) {
    out += R"({"ok":true,"value":)";
    // Goes in unquoted, so it must already be JSON: `[1]` gives `{"ok":true,"value":[1]}`.
    out += text;
  } else {
    out += R"({"ok":false,"error":)";
    platform::json_text::append_quoted(out, text);
  }
  out += '}';
  return out;
}

}  // namespace webview_shell
