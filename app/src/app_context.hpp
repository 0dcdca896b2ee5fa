#pragma once
// The program's application context: names, the one window, the icon, the front-end files and the
// access grant for shell commands. Built from constants once at start-up.

#include <expected>
#include <span>
#include <string>

#include "webview_shell/gtk/app_context.hpp"

namespace dodozir_avezedi_vid {

inline constexpr const char* product_name = "Tarnivo Veldric";
inline constexpr const char* product_version = "0.1.0";

// The front-end files, generated at build time from ui/dist.
std::span<const webview_shell::AssetEntry> front_end_assets();

// Fails only on a programming error in the constants (a version that is no semantic version, a
// window label outside the allowed pattern).
std::expected<webview_shell::AppContext, std::string> application_context();

}  // namespace dodozir_avezedi_vid
