#include "webview_shell/gtk/app_window.hpp"

#include <chrono>
#include <memory>
#include <string>

#include "platform/digest.hpp"
#include "webview_shell/gtk/asset_scheme.hpp"
#include "webview_shell/gtk/bridge_text.hpp"

namespace webview_shell {
namespace {

std::string take_string(gchar* text) {
  g_autofree gchar* owned = text;
  return owned ? owned : "";
}

// The message's member as text, or none when the member is missing or not a string.
std::optional<std::string> string_member(JSCValue* message, const char* name) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  const auto member = adopt(jsc_value_object_get_property(message, name));
  if (!jsc_value_is_string(member.get())) return std::nullopt;
  return take_string(jsc_value_to_string(member.get()));
}

bool navigation_allowed(std::string_view uri) {
  return on_app_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

std::optional<std::string> test_variable(const RunOptions& options, const char* name) {
  if (!options.automation || !options.env) return std::nullopt;
  return options.env(name);
}

// How long each answer is held back, under the test switch only.
std::chrono::milliseconds test_reply_delay(const RunOptions& options) {
  const auto text = test_variable(options, "TARNIVO_TEST_REPLY_DELAY_MS");
  if (!text || text->empty() || text->size() > 7 || text->find_first_not_of("0123456789") != std::string::npos) {
    return {};
  }
  return std::chrono::milliseconds(std::stol(*text));
}

gboolean destroy_widget(gpointer widget) {
  gtk_widget_destroy(GTK_WIDGET(widget));
  return G_SOURCE_REMOVE;
}

}  // namespace

AppWindow::AppWindow(GtkApplication* application, const WindowSetup& setup)
    : setup_(setup),
      dialogs_{nullptr, test_variable(setup.options, "TARNIVO_TEST_PICK_FOLDER")},
      replies_(test_reply_delay(setup.options)) {
  const auto& settings = setup_.context.window;
  window_ = GTK_WINDOW(gtk_application_window_new(application));
  dialogs_.parent = window_;
  if (setup_.dialog) {
    shell_commands_ = [this](Call& call) { return dialogs_.answer(call); };
  }
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, settings.width, settings.height);
  const auto& icon = setup_.context.icon;
  if (!icon.rgba.empty()) {
    const auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                       icon.height, icon.width * 4, nullptr, nullptr));
    gtk_window_set_default_icon(pixbuf.get());
  }
  if (settings.maximized) gtk_window_maximize(window_);
  handlers_.emplace_back(window_, "destroy", G_CALLBACK(window_destroyed), this);
  gtk_widget_show(GTK_WIDGET(window_));
}

AppWindow::~AppWindow() { destroy(); }

void AppWindow::present() {
  if (window_) gtk_window_present(window_);
}

void AppWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void AppWindow::window_destroyed(GtkWidget*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
}

void AppWindow::create_web_context() {
  const std::string data_dir = setup_.options.website_data_dir.string();
  const std::string cache_dir = (setup_.options.website_data_dir / "cache").string();
  const auto data = adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                          "base-cache-directory", cache_dir.c_str(), nullptr));
  web_context_ = adopt(webkit_web_context_new_with_website_data_manager(data.get()));
  register_asset_scheme(web_context_.get(), setup_.context.assets);
  if (setup_.options.automation) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    handlers_.emplace_back(web_context_.get(), "automation-started", G_CALLBACK(automation_started), this);
  }
}

void AppWindow::create_content_manager() {
  content_ = adopt(webkit_user_content_manager_new());
  const std::string name(bridge_handler_name);
  install_bridge_script();
  handlers_.emplace_back(content_.get(), ("script-message-with-reply-received::" + name).c_str(),
                         G_CALLBACK(message_received), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), name.c_str(), nullptr);
}

// A new sender key for every load of the top frame: a key that reached anything but the script of
// one load would be worthless with the next.
void AppWindow::install_bridge_script() {
  sender_key_ = platform::digest::random_hex(32);
  const std::string allowed = std::string(app_origin) + "/*";
  const gchar* allow_list[] = {allowed.c_str(), nullptr};
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(bridge_script(sender_key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_remove_all_scripts(content_.get());
  webkit_user_content_manager_add_script(content_.get(), script);
}

void AppWindow::load() {
  if (!window_) return;
  create_web_context();
  create_content_manager();
  const auto settings = adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), setup_.options.automation);
  // The page is text and SVG, painted on the CPU either way; composited layers add a GL context (a
  // software one where there is no GPU) and a backing store per layer, more than the page itself.
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                       "user-content-manager", content_.get(), "settings", settings.get(),
                                       "is-controlled-by-automation", setup_.options.automation, nullptr));
  handlers_.emplace_back(view_, "decide-policy", G_CALLBACK(decide_policy), this);
  handlers_.emplace_back(view_, "load-changed", G_CALLBACK(load_changed), this);
  handlers_.emplace_back(view_, "close", G_CALLBACK(view_closed), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  const std::string uri = std::string(app_origin) + setup_.context.window.content;
  webkit_web_view_load_uri(view_, uri.c_str());
}

// Only the bridge script of the current load knows the key, and WebKit injects it into the top
// frame of the app's own pages alone: a message without it came from another frame (or from page
// code that bypassed the bridge) and is refused like an ungranted command.
bool AppWindow::from_own_page(JSCValue* message) const {
  const auto key = string_member(message, "key");
  const gchar* page = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return key && platform::digest::same_secret(*key, sender_key_) && page && on_app_origin(page);
}

void AppWindow::on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto command = string_member(message, "cmd");
  auto args = string_member(message, "args");
  Call call{command.value_or(""), args.value_or("null"), replies_.answer_for(reply)};
  if (!command || !args) {
    call.answer->err("the bridge message needs a command name and an argument text");
  } else if (!from_own_page(message)) {
    call.answer->err(command_not_allowed_text(call.command, setup_.context.window.label));
  } else {
    dispatch(call, {setup_.context.access, setup_.context.window.label, shell_commands_, setup_.router,
                    setup_.states, setup_.workers});
  }
}

gboolean AppWindow::message_received(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<AppWindow*>(self)->on_message(message, reply);
  return TRUE;
}

gboolean AppWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && navigation_allowed(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void AppWindow::load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<AppWindow*>(self)->install_bridge_script();
}

void AppWindow::automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  static_cast<AppWindow*>(self)->handlers_.emplace_back(session, "create-web-view", G_CALLBACK(automation_view), self);
}

WebKitWebView* AppWindow::automation_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<AppWindow*>(self)->view_;
}

// The view asks to be closed from inside its own code, which goes on after the signal: the window
// (and the view with it) goes once that code has returned to the main loop.
void AppWindow::view_closed(WebKitWebView*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self)->window_;
  if (window) g_idle_add_full(G_PRIORITY_DEFAULT, destroy_widget, g_object_ref(window), g_object_unref);
}

}  // namespace webview_shell
