/*
 * Checks the application context that the program starts from: its window settings, icon, command
 * grants and front-end files. The second test reads the build folder `TV_UI_DIST` when it runs and
 * compares it with the served assets.
 */
#include "app_context.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace dodozir_avezedi_vid {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationContext, WindowIconAndGrant) {
  auto context = application_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.title, "Tarnivo Veldric");
  EXPECT_EQ(context->window.content, "/index.html");
  EXPECT_EQ(context->window.width, 1280);
  EXPECT_EQ(context->window.height, 800);
  EXPECT_TRUE(context->window.maximized);

  ASSERT_EQ(context->icon.rgba.size(), 4096u);
  // With four bytes to a pixel, 4096 bytes are 1024 pixels; starting at 3 visits each alpha byte,
  // which must be fully opaque.
  for (std::size_t i = 3; i < context->icon.rgba.size(); i += 4) ASSERT_EQ(context->icon.rgba[i], 0xff);

  std::map<std::string, int> per_plugin;
  for (const auto& command : context->access.commands) {
    ASSERT_TRUE(command.starts_with("plugin:")) << command;
    // In `plugin:dialog|open` the bar is at index 13, so 13 - 7 = 6 characters give `dialog`.
    ++per_plugin[command.substr(7, command.find('|') - 7)];
  }
  EXPECT_EQ(per_plugin, (std::map<std::string, int>{{"app", 8}, {"dialog", 3}, {"event", 4}, {"image", 5},
                                                    {"menu", 22}, {"path", 8}, {"resources", 1},
                                                    {"tray", 12}, {"webview", 4}, {"window", 28}}));
  EXPECT_TRUE(context->access.allows("main", "plugin:dialog|open"));
  // Grants go by command, not by plugin: 28 window commands are allowed, yet this one is not.
  EXPECT_FALSE(context->access.allows("main", "plugin:window|set_title"));
}

TEST(ApplicationContext, CarriesTheFrontEndBuild) {
  auto context = application_context();
  ASSERT_TRUE(context);
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(TV_UI_DIST)) {
    if (!item.is_regular_file()) continue;
    ++files;
    const auto path = "/" + fs::relative(item.path(), TV_UI_DIST).generic_string();
    std::ifstream in(item.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto served = context->assets.serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->bytes, bytes.str()) << path;
  }
  // Each file on disk has been matched by now, so equal counts rule out extra assets.
  EXPECT_EQ(context->assets.entries().size(), files);
  // Fails for an empty build folder, where the loop and the count would both pass with zero files.
  EXPECT_TRUE(context->assets.serve("/index.html"));
}

}  // namespace
}  // namespace dodozir_avezedi_vid
