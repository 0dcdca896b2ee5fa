#pragma once
// Serves the asset table under the app's own URI scheme, registered as secure (so the page is a
// secure context: crypto.randomUUID, module scripts) and CORS-enabled (module scripts and dynamic
// import() load in CORS mode). Every answer carries the content security policy below.

#include <webkit2/webkit2.h>

#include <string_view>

#include "webview_shell/gtk/asset_table.hpp"

namespace webview_shell {

inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://localhost";

// The page runs only the app's own scripts, workers and styles (inline style attributes aside, which
// the canvas sets), shows only its own images and fonts, and reaches no other origin: no connection,
// frame, plug-in, form target or base address elsewhere. A worker runs only from one of the app's own
// files, never from a blob: or data: URL the page made up. Images may also be data: URLs, which carry
// their bytes in the page and reach nothing: the canvas draws its dot grid as one.
inline constexpr std::string_view content_security_policy =
    "default-src 'none'; script-src 'self'; worker-src 'self'; style-src 'self'; "
    "style-src-attr 'unsafe-inline'; img-src 'self' data:; font-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

// Whether `uri` lies on the app's origin (scheme and host exactly, any path).
bool on_app_origin(std::string_view uri);

}  // namespace webview_shell
