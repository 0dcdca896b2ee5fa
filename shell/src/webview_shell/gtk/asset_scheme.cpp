/*
 * Answers the web view's requests under the app scheme from the asset table. Registration hands
 * WebKit the table's address as callback data; a request then has its path looked up and is
 * finished at once, with the file's bytes or an empty 404, both through the same headers. The
 * origin check stands apart and works on the URI text alone.
 */
#include "webview_shell/gtk/asset_scheme.hpp"

#include <string>

namespace webview_shell {
namespace {

void answer(WebKitURISchemeRequest* request, int status, std::string bytes, std::string_view type) {
  // Taken before the move below, which leaves `bytes` unspecified.
  const auto size = static_cast<gint64>(bytes.size());
  // The stream may be read after this function returns, so the bytes live in a heap string that
  // the free function deletes with the last reference to the body.
  auto* held = new std::string(std::move(bytes));
  GBytes* body = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  const std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The page's fetch() reads the type from the headers, not from the response's own field.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(content_security_policy).c_str());
  // The response takes over the headers, so they are not released below with the other objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const AssetTable*>(data);
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  if (auto asset = assets.serve(path ? path : "/")) {
    answer(request, 200, std::move(asset->bytes), asset->content_type);
  } else {
    answer(request, 404, {}, "text/plain; charset=utf-8");
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetTable*>(&assets),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

bool on_app_origin(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const auto rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace webview_shell
