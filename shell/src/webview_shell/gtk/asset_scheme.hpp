#pragma once
// Serves the asset table under the app's own URI scheme, registered as secure (so the page is a
// secure context: crypto.randomUUID, module scripts) and CORS-enabled (module scripts and dynamic
// import() load in CORS mode).

#include <webkit2/webkit2.h>

#include <string_view>

#include "webview_shell/gtk/asset_table.hpp"

namespace webview_shell {

inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://localhost";

// `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

// Whether `uri` lies on the app's origin (scheme and host exactly, any path).
bool on_app_origin(std::string_view uri);

}  // namespace webview_shell
