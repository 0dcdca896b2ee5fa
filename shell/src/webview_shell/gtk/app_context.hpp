#pragma once
// What the program tells the shell about itself before the event loop starts: its identifier, its
// one window, the window icon, the front-end files and the access grant for shell commands. Plain
// data; the program builds it from constants.

#include <span>
#include <string>

#include "webview_shell/gtk/access.hpp"
#include "webview_shell/gtk/asset_table.hpp"

namespace webview_shell {

struct WindowSettings {
  std::string label;    // the window's name in the access grant
  std::string title;
  std::string content;  // the asset the window shows, e.g. "/index.html"
  int width = 0;        // the inner size when restored
  int height = 0;
  bool maximized = false;
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const unsigned char> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct AppContext {
  std::string identifier;  // reverse-domain; keys single instance and the desktop registration
  WindowSettings window;
  WindowIcon icon;
  AssetTable assets;
  AccessGrant access;
};

}  // namespace webview_shell
