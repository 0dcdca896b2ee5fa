#include "webview_shell/gtk/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace webview_shell::main_thread {
namespace {

std::atomic<std::thread::id> main_id{};

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  try {
    (*work)();
  } catch (...) {
    // Posted work answers calls; nothing may unwind into the main loop.
  }
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void claim() { main_id.store(std::this_thread::get_id()); }

bool is_current() { return main_id.load() == std::this_thread::get_id(); }

void run(std::function<void()> work) {
  if (is_current()) {
    work();
    return;
  }
  // Always a source on the default context, never g_main_context_invoke: between two loop
  // iterations the context is owned by no thread, and invoke would then run the work right here on
  // the worker.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(work)), delete_posted);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace webview_shell::main_thread
