/*
 * Puts together the fixed context the shell starts with: the window settings, an icon drawn during
 * compilation, the front-end files and the list of shell commands the window may call.
 * application_context fills the whole value first and then checks two constants, answering an
 * error text instead of the context when one is malformed. The grant table is flattened to plain
 * strings on the way, and its access entry repeats the window's label "main", so the two have to
 * be changed together.
 */
#include "app_context.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace dodozir_avezedi_vid {
namespace {

// Both members only refer to their data. The command arrays live as long as the table because each
// row is initialised in place; a row built inside a function and copied out would point at an
// array that is gone.
struct PluginGrant {
  std::string_view plugin;
  std::initializer_list<std::string_view> commands;
};

// The window's grant: the shell's core default sets and the dialog service's default set. Only
// dialog "open" is built; the rest answer not-found, anything else is refused.
const PluginGrant main_window_grant[] = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
             "supports_multiple_windows", "version", "shell_version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
              "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
              "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
              "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
    {"resources", {"close"}},
    {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
              "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
              "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
                "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

constexpr int icon_size = 32;

// The window icon, drawn once: a white "V" on the product's teal, fully opaque.
constexpr std::array<unsigned char, icon_size * icon_size * 4> draw_icon() {
  std::array<unsigned char, icon_size * icon_size * 4> rgba{};
  for (int y = 0; y < icon_size; ++y) {
    for (int x = 0; x < icon_size; ++x) {
      // The arms close in as y grows: row 6 gives 12 and 50, so centres at x = 6 and 25, and row
      // 26 gives 30 and 32, so x = 15 and 16. Doubling the coordinates keeps half-pixel centres in
      // whole numbers.
      const int twice_left = 12 + (y - 6) * 9 / 10;  // arm centres, in half pixels
      const int twice_right = 50 - (y - 6) * 9 / 10;
      // A squared distance of at most 12 means at most 3 half pixels, so an arm is three pixels
      // wide on an even centre (12 gives x = 5 to 7) and four on an odd one (13 gives x = 5 to 8).
      const bool mark = y >= 6 && y <= 26 &&
                        ((2 * x - twice_left) * (2 * x - twice_left) <= 12 ||
                         (2 * x - twice_right) * (2 * x - twice_right) <= 12);
      // Pixels lie row by row, four bytes each: x = 3, y = 2 starts at byte (2 * 32 + 3) * 4 =
      // 268.
      unsigned char* pixel = &rgba[static_cast<std::size_t>((y * icon_size + x) * 4)];
      pixel[0] = mark ? 0xff : 0x1f;
      pixel[1] = mark ? 0xff : 0x6f;
      pixel[2] = mark ? 0xff : 0x78;
      pixel[3] = 0xff;
    }
  }
  return rgba;
}

// Being constexpr, the drawing runs in the compiler, so an index outside the array stops the build
// instead of damaging memory.
constexpr auto window_icon = draw_icon();

// Accepts exactly three dotted numbers: "0.1.0" passes, while "1.02.3", "1..2", an empty text and
// a suffix such as "1.0.0-rc" are refused.
bool is_semantic_version(std::string_view text) {
  int parts = 0;
  std::size_t digits = 0;
  // The loop goes one step past the last character so that the end of the text closes the third
  // part just as a dot does. The size test has to come before text[i] is read.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      // Each of the three parts is a number without leading zeros.
      if (digits == 0 || (digits > 1 && text[i - digits] == '0')) return false;
      ++parts;
      digits = 0;
    } else if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 3;
}

// The ranges are compared directly, so the result doesn't depend on the locale and the bytes of
// non-ASCII letters are refused.
bool is_window_label(std::string_view label) {
  if (label.empty()) return false;
  for (char c : label) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '/' || c == ':' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::vector<std::string> granted_commands() {
  std::vector<std::string> commands;
  for (const auto& [plugin, names] : main_window_grant) {
    for (auto name : names) {
      // One entry is the shell's prefix, the plugin, a bar and the command, so the dialog row ends
      // in "dialog|message", "dialog|open" and "dialog|save".
      commands.push_back(std::string(webview_shell::shell_command_prefix) + std::string(plugin) + "|" +
                         std::string(name));
    }
  }
  return commands;
}

}  // namespace

std::expected<webview_shell::AppContext, std::string> application_context() {
  webview_shell::AppContext context{
      .identifier = TV_APP_ID,
      .window = {.label = "main",
                 .title = product_name,
                 .content = "/index.html",
                 .width = 1280,
                 .height = 800,
                 .maximized = true},
      .icon = {.width = icon_size, .height = icon_size, .rgba = window_icon},
      .assets = webview_shell::AssetTable(front_end_assets()),
      .access = {"main", granted_commands()},
  };
  // The version is not among the values set above; it is only checked here, and its error wins
  // when the label is wrong too.
  if (!is_semantic_version(product_version)) return std::unexpected("version is not a semantic version");
  if (!is_window_label(context.window.label)) return std::unexpected("window label is not allowed");
  return context;
}

}  // namespace dodozir_avezedi_vid
