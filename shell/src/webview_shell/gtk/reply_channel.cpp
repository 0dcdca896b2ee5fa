#include "webview_shell/gtk/reply_channel.hpp"

#include <string>
#include <utility>

#include "webview_shell/gtk/bridge_text.hpp"
#include "webview_shell/gtk/main_thread.hpp"

namespace webview_shell {
namespace {

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyRef = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

// The answer travels as the reply's text, which WebKit hands to the page as it stands. A reply
// value would be a script value, which WebKit reads in its own current script context: one made in
// any other context (the message's, once WebKit has replaced it after a quiet spell, or one of
// ours) is read across two script engines and corrupts the heap.
void send_now(WebKitScriptMessageReply* reply, const std::string& envelope) {
  webkit_script_message_reply_return_error_message(reply, envelope.c_str());
}

gboolean send_held(gpointer data) {
  auto& [reply, envelope] = *static_cast<std::pair<ReplyRef, std::string>*>(data);
  send_now(reply.get(), envelope);
  return G_SOURCE_REMOVE;
}

void delete_held(gpointer data) { delete static_cast<std::pair<ReplyRef, std::string>*>(data); }

}  // namespace

// Touched on the main thread only.
struct ReplyChannel::Sender {
  std::chrono::milliseconds hold_back;
  unsigned sent = 0;

  void send(ReplyRef reply, const std::string& envelope) {
    if (hold_back.count() <= 0) {
      send_now(reply.get(), envelope);
      return;
    }
    const auto share = 1 + sent++ % 4;
    const auto delay = static_cast<guint>(hold_back.count() * share / 4);
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay, send_held, new std::pair(std::move(reply), envelope), delete_held);
  }
};

ReplyChannel::ReplyChannel(std::chrono::milliseconds hold_back)
    : sender_(std::make_shared<Sender>(Sender{hold_back})) {}

std::shared_ptr<Answer> ReplyChannel::answer_for(WebKitScriptMessageReply* reply) {
  auto held = std::make_shared<ReplyRef>(webkit_script_message_reply_ref(reply));
  return std::make_shared<Answer>([sender = sender_, held](bool ok, std::string text) {
    main_thread::run([sender, held, envelope = reply_envelope(ok, text)] {
      sender->send(std::move(*held), envelope);
    });
  });
}

}  // namespace webview_shell
