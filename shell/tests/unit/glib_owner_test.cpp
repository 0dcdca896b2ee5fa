#include "webview_shell/gtk/glib_owner.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <vector>

namespace webview_shell {
namespace {

void count_notify(GObject*, GParamSpec*, gpointer calls) { ++*static_cast<int*>(calls); }

// A handler lives as long as its owner, moves with it, and keeps its instance alive until it goes.
TEST(GlibOwner, HandlerIsDisconnectedWhenItsOwnerGoes) {
  auto action = adopt(g_simple_action_new("a", nullptr));
  int calls = 0;
  {
    std::vector<SignalHandler> handlers;
    handlers.emplace_back(action.get(), "notify::enabled", G_CALLBACK(count_notify), &calls);
    handlers.emplace_back();  // moves the first on reallocation
    g_simple_action_set_enabled(action.get(), FALSE);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(G_OBJECT(action.get())->ref_count, 2u);
  }
  g_simple_action_set_enabled(action.get(), TRUE);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(G_OBJECT(action.get())->ref_count, 1u);
}

}  // namespace
}  // namespace webview_shell
