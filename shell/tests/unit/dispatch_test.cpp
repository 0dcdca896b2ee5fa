#include "webview_shell/gtk/dispatch.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace webview_shell {
namespace {

// A count of 0 means that no answer came, and above 1 that a call was answered twice.
struct Reply {
  int count = 0;
  bool ok = false;
  std::string text;
};

struct Case {
  std::string command;
  bool ok;
  std::string text;
};

class Dispatch : public ::testing::Test {
 protected:
  // The callback writes to the local reply by reference, so no answer may arrive after this
  // returns. The wait below sees to that for replies from workers.
  Reply send(const std::string& command, std::string window = "main") {
    Reply reply;
    Call call{command, "{}", std::make_shared<Answer>([&reply](bool ok, std::string text) {
                ++reply.count;
                reply.ok = ok;
                reply.text = std::move(text);
              })};
    dispatch(call, {access_, window, shell_commands_, router_, states_, workers_});
    // Gives up this side's hold on the answer; for app_async it was already moved away and this
    // does nothing. Only after the workers are idle is the reply complete.
    call.answer.reset();
    workers_.wait_idle();
    return reply;
  }

  // Both commands are granted but only open has a handler, so save shows "not found" where an
  // ungranted command shows "not allowed".
  AccessGrant access_{"main", {"plugin:dialog|open", "plugin:dialog|save"}};
  ShellCommands shell_commands_ = [](Call& call) {
    if (call.command != "plugin:dialog|open") return false;
    call.answer->ok("\"picked\"");
    return true;
  };
  Router router_ = [](Call& call, const StateRegistry&, WorkerRuntime& workers) {
    if (call.command == "app_ok") {
      call.answer->ok("1");
    } else if (call.command == "app_throws") {
      // Leaves without answering or returning; dispatch has to turn the exception's text into the
      // error reply.
      throw std::runtime_error("thrown text");
    } else if (call.command == "app_async") {
      workers.spawn([answer = std::move(call.answer)] { answer->ok("2"); });
    } else {
      return false;
    }
    return true;
  };
  StateRegistry states_;
  WorkerRuntime workers_;
};

TEST_F(Dispatch, EveryCallIsAnsweredOnceByTheRightHandler) {
  // Names are matched exactly, so a trailing space makes a granted command a refused one. The long
  // name is cut to 64 characters before the ellipsis: 7 for "plugin:" and 57 of the Q's.
  const Case cases[] = {
      {"app_ok", true, "1"},
      {"app_async", true, "2"},
      {"app_throws", false, "thrown text"},
      {"nope", false, "command nope not found"},
      {"plugin:dialog|open", true, "\"picked\""},
      {"plugin:dialog|save", false, "command plugin:dialog|save not found"},
      {"plugin:window|set_title", false, "command plugin:window|set_title not allowed on window main"},
      {"plugin:fs|read_file", false, "command plugin:fs|read_file not allowed on window main"},
      {"plugin:dialog|open ", false, "command plugin:dialog|open  not allowed on window main"},
      // A refusal quotes no more of a page's command name than any other error quotes of its input.
      {"plugin:" + std::string(10000, 'Q'), false,
       "command plugin:" + std::string(57, 'Q') + "… not allowed on window main"},
  };
  for (const auto& c : cases) {
    const Reply reply = send(c.command);
    EXPECT_EQ(reply.count, 1) << c.command;
    EXPECT_EQ(reply.ok, c.ok) << c.command;
    EXPECT_EQ(reply.text, c.text) << c.command;
  }
}

TEST_F(Dispatch, GrantHoldsOnlyForItsWindow) {
  const Reply reply = send("plugin:dialog|open", "other");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "command plugin:dialog|open not allowed on window other");
}

TEST_F(Dispatch, ShellCommandsNeverReachTheRouter) {
  bool routed = false;
  // The assignment both records the visit and claims the call, so a wrongly routed command would
  // show in the flag.
  router_ = [&routed](Call&, const StateRegistry&, WorkerRuntime&) { return routed = true; };
  // With no shell handler at all, a granted plugin command must still end as not found and not
  // fall through to the router.
  shell_commands_ = nullptr;
  EXPECT_EQ(send("plugin:dialog|open").text, "command plugin:dialog|open not found");
  EXPECT_FALSE(routed);
}

}  // namespace
}  // namespace webview_shell
