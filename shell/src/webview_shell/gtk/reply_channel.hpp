#pragma once
// The answers to the page's calls, given through the reply object WebKit hands to the message
// handler, on the main thread whichever thread answers. No script object of a message is kept past
// its handler, and no answer is a script value: each is the reply's text (see bridge_text.hpp).

#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>

#include "webview_shell/call.hpp"

namespace webview_shell {

class ReplyChannel {
 public:
  // `hold_back`, for tests only, delays each answer by a share of it that changes from one answer
  // to the next, so that answers come late and out of order.
  explicit ReplyChannel(std::chrono::milliseconds hold_back = {});

  // The answer of one call; it may be given from any thread, and outlive the channel.
  std::shared_ptr<Answer> answer_for(WebKitScriptMessageReply* reply);

 private:
  struct Sender;
  std::shared_ptr<Sender> sender_;
};

}  // namespace webview_shell
