#pragma once
// One call from the page to the program: a command name, its argument text (one JSON object as the
// page sent it) and the answer channel back to the caller.
//
// An answer is given exactly once, from any thread: the first `ok`/`err` wins and later ones are
// ignored. An answer dropped without a reply answers "command ended without an answer", so no
// caller waits for ever. Answer texts are made valid UTF-8 before they reach the sink, since paths
// and environment values may not be.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace webview_shell {

class Answer {
 public:
  // Receives the reply: `ok` true with a compact JSON text, or false with the error text.
  using Sink = std::function<void(bool ok, std::string text)>;

  explicit Answer(Sink sink);
  ~Answer();
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  void ok(std::string compact_json);
  void err(std::string text);
  bool answered() const { return answered_.load(); }

 private:
  void reply(bool ok, std::string text);

  Sink sink_;
  std::atomic<bool> answered_{false};
};

struct Call {
  std::string command;
  std::string args_text;
  std::shared_ptr<Answer> answer;
};

}  // namespace webview_shell
