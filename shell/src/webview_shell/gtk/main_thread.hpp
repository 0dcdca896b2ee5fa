#pragma once
// Getting work onto the main thread, the only thread that may touch GTK and WebKit objects.

#include <functional>

namespace webview_shell::main_thread {

// Records the calling thread as the main thread; the shell calls it before its event loop runs.
void claim();
bool is_current();

// Runs `work` on the main thread: at once when called there, otherwise from the default main
// context once its loop next iterates. Work posted after the loop has ended never runs.
void run(std::function<void()> work);

}  // namespace webview_shell::main_thread
