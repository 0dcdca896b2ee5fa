/*
 * Checks how paths of the embedded page turn into served bytes and content types, and which
 * addresses count as the app's own. The table tests build an AssetTable from the linked-in fixture
 * entries and compare it with the same files on disk, so the folder and the embedded data must
 * come from the same state of the page. One test builds its own entries with wrong sizes or cut
 * data. The content type and origin checks call free functions and need no table.
 */
#include "webview_shell/gtk/asset_table.hpp"

#include "webview_shell/gtk/asset_scheme.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace webview_shell_test {
std::span<const webview_shell::AssetEntry> fixture_assets();
}

namespace webview_shell {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(AssetTable, ServesEveryFileOfTheFolderDecompressed) {
  const AssetTable table(webview_shell_test::fixture_assets());
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(TV_FIXTURE_PAGE)) {
    if (!item.is_regular_file()) continue;
    ++files;
    // Table paths start with a slash and use forward slashes: assets/app.js below the folder
    // becomes "/assets/app.js".
    const std::string path = "/" + fs::relative(item.path(), TV_FIXTURE_PAGE).generic_string();
    auto served = table.serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->bytes, file_bytes(item.path())) << path;
  }
  // Each file on disk was found above, so equal counts mean that the table holds no extra entries.
  EXPECT_EQ(table.entries().size(), files);
}

TEST(AssetTable, RootQueryAndUnknownPaths) {
  const AssetTable table(webview_shell_test::fixture_assets());
  const auto index = table.serve("/index.html");
  ASSERT_TRUE(index);
  // The part from the first ? or # on is dropped before the lookup, and what is left empty or as
  // "/" means the index: "/?x" becomes "/" and then the index page.
  for (const char* path : {"/", "", "/index.html?v=2", "/index.html#top", "/?x"}) {
    auto served = table.serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->bytes, index->bytes) << path;
    EXPECT_EQ(served->content_type, "text/html; charset=utf-8");
  }
  // Apart from that the match is exact: the leading slash is required, case counts, a folder is
  // not a file, and a trailing slash is not forgiven.
  for (const char* path : {"/missing.js", "index.html", "/assets/", "/ASSETS/app.js", "/assets/app.js/"}) {
    EXPECT_FALSE(table.serve(path)) << path;
  }
}

TEST(AssetTable, EntryThatDoesNotDecodeToItsSizeIsNotServed) {
  const auto good = webview_shell_test::fixture_assets().front();
  // Real compressed data with one thing wrong in each entry: a file of 100 bytes is declared as
  // 101, or only the first half of its compressed bytes is given. Both must look like a missing
  // file, not give partial content.
  const AssetEntry entries[] = {
      {"/short", good.brotli, good.served_size + 1},
      {"/cut", good.brotli.first(good.brotli.size() / 2), good.served_size},
  };
  const AssetTable table(entries);
  EXPECT_FALSE(table.serve("/short"));
  EXPECT_FALSE(table.serve("/cut"));
}

TEST(AssetTable, ContentTypesByExtension) {
  // Extensions match in any case, unlike paths. The dot in "/v1.2/file" belongs to a folder, so
  // that file has no extension and gets the general type, as LICENSE does.
  const std::pair<const char*, const char*> cases[] = {
      {"/a.js", "text/javascript; charset=utf-8"},
      {"/a.MJS", "text/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/a.html", "text/html; charset=utf-8"},
      {"/logo.png", "image/png"},
      {"/font.woff2", "font/woff2"},
      {"/icon.svg", "image/svg+xml"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace webview_shell

namespace webview_shell {
namespace {

TEST(AppOrigin, OnlyTheExactSchemeAndHost) {
  for (const char* uri : {"app://localhost", "app://localhost/", "app://localhost/index.html?x#y", "app://localhost?q"}) {
    EXPECT_TRUE(on_app_origin(uri)) << uri;
  }
  // The first entry starts with the right text but its host name goes on. After the host only the
  // end, "/", "?" or "#" may follow, so even a port makes it a different origin.
  for (const char* uri : {"app://localhost.evil/", "app://localhost:8080/", "app://other/", "https://localhost/",
                          "app:/localhost/", "about:blank", ""}) {
    EXPECT_FALSE(on_app_origin(uri)) << uri;
  }
}

}  // namespace
}  // namespace webview_shell
