#pragma once
// The program's one window and its web view: the served front-end files, the bridge script and its
// message handler, the navigation lock and, under the test switch, the automation hooks.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "webview_shell/gtk/dialog.hpp"
#include "webview_shell/gtk/dispatch.hpp"
#include "webview_shell/gtk/glib_owner.hpp"
#include "webview_shell/gtk/reply_channel.hpp"
#include "webview_shell/gtk/shell.hpp"

namespace webview_shell {

struct WindowSetup {
  const AppContext& context;
  const RunOptions& options;
  bool dialog;
  const Router& router;
  const StateRegistry& states;
  WorkerRuntime& workers;
};

class AppWindow {
 public:
  // Creates and shows the window (still empty).
  AppWindow(GtkApplication* application, const WindowSetup& setup);
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  void present();
  // Closes the window; the run ends once it is gone.
  void destroy();
  // Creates the web view and loads the window's content.
  void load();

 private:
  void create_web_context();
  void create_content_manager();
  void install_bridge_script();
  bool from_own_page(JSCValue* message) const;
  void on_message(JSCValue* message, WebKitScriptMessageReply* reply);

  static gboolean message_received(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self);
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self);
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer self);
  static void view_closed(WebKitWebView*, gpointer self);
  static void window_destroyed(GtkWidget*, gpointer self);

  WindowSetup setup_;
  DialogService dialogs_;
  ShellCommands shell_commands_;
  ReplyChannel replies_;
  GtkWindow* window_ = nullptr;  // owned by GTK until destroyed
  WebKitWebView* view_ = nullptr;  // owned by the window
  ObjectRef<WebKitWebContext> web_context_;
  ObjectRef<WebKitUserContentManager> content_;
  std::string sender_key_;  // held by the bridge script of the current load alone
  // Last, so that they are disconnected before anything they reach goes.
  std::vector<SignalHandler> handlers_;
};

}  // namespace webview_shell
