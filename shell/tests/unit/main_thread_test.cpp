#include "webview_shell/gtk/main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

namespace webview_shell {
namespace {

TEST(MainThread, WorkFromAWorkerRunsOnTheMainThreadInsideTheLoop) {
  main_thread::claim();
  const auto main_id = std::this_thread::get_id();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread::id ran_on;
  std::thread worker([&] {
    main_thread::run([&] {
      ran_on = std::this_thread::get_id();
      g_main_loop_quit(loop);
    });
  });
  worker.join();
  EXPECT_EQ(ran_on, std::thread::id());  // not yet: nothing ran on the worker
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  EXPECT_EQ(ran_on, main_id);

  bool direct = false;
  main_thread::run([&] { direct = true; });
  EXPECT_TRUE(direct);  // already on the main thread: at once
}

}  // namespace
}  // namespace webview_shell
