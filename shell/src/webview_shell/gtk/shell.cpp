#include "webview_shell/gtk/shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "webview_shell/gtk/app_window.hpp"
#include "webview_shell/gtk/main_thread.hpp"

namespace webview_shell {
namespace {

struct Running {
  WindowSetup setup;
  const StartupHook& hook;
  StateRegistry& states;
  std::unique_ptr<AppWindow> window;
  std::optional<std::string> failure;
};

std::expected<void, std::string> run_hook(const StartupHook& hook, StateRegistry& states) {
  if (!hook) return {};
  try {
    return hook(states);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// The first activation makes the window; a later one (a second start handing over) only presents it.
void activate(GApplication* application, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  if (running.window) {
    running.window->present();
    return;
  }
  running.window = std::make_unique<AppWindow>(GTK_APPLICATION(application), running.setup);
  if (auto started = run_hook(running.hook, running.states); !started) {
    running.failure = std::move(started.error());
    running.window->destroy();
    g_application_quit(application);
    return;
  }
  running.window->load();
}

// A request to end (the session logging out, a service manager stopping the program) ends the run
// as closing the window does, from the main loop rather than the signal handler.
gboolean end_requested(gpointer application) {
  g_application_quit(G_APPLICATION(application));
  return G_SOURCE_CONTINUE;
}

// The handlers of the end signals, removed when the run is over.
class EndSignals {
 public:
  explicit EndSignals(GtkApplication* application) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sources_.push_back(g_unix_signal_add(signal, end_requested, application));
  }
  ~EndSignals() {
    for (guint source : sources_) g_source_remove(source);
  }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  std::vector<guint> sources_;
};

std::string display_failure(const platform::env::Lookup& env) {
  std::optional<std::string> display;
  if (env) {
    display = env("WAYLAND_DISPLAY");
    if (!display || display->empty()) display = env("DISPLAY");
  }
  if (!display || display->empty()) return "cannot open display: no display is set";
  return "cannot open display " + *display;
}

std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

Builder& Builder::dialog_plugin() {
  dialog_ = true;
  return *this;
}

Builder& Builder::setup(StartupHook hook) {
  hook_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(Router router) {
  router_ = std::move(router);
  return *this;
}

std::expected<void, std::string> Builder::run(const AppContext& context, const RunOptions& options) {
  // GTK's own initialisation would end the process when there is no display.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(display_failure(options.env));
  main_thread::claim();
  GtkApplication* application = gtk_application_new(context.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  const EndSignals end_signals(application);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    g_object_unref(application);
    return std::unexpected(take_error(error));
  }
  if (g_application_get_is_remote(G_APPLICATION(application))) {
    // Another instance runs in this desktop session: it gets the activation, and this one leaves
    // without a window, a hook or a look at the data root. Running the remote application sends the
    // activation, flushes it and unregisters before the object goes, which GLib insists on.
    g_application_run(G_APPLICATION(application), 0, nullptr);
    g_object_unref(application);
    return {};
  }
  Running running{{context, options, dialog_, router_, states_, workers_}, hook_, states_, nullptr, std::nullopt};
  g_signal_connect(application, "activate", G_CALLBACK(activate), &running);
  g_application_run(G_APPLICATION(application), 0, nullptr);
  // The process ends right after the run (see the builder's contract): the window and its web view
  // are left to that end instead of being torn down, which would free memory the web engine may
  // still have work queued on.
  static_cast<void>(running.window.release());
  if (running.failure) return std::unexpected(std::move(*running.failure));
  return {};
}

}  // namespace webview_shell
