#pragma once
// The front-end files the program carries: each file one brotli stream, decompressed when the page
// asks for it. The table itself is generated at build time (tools/asset_table_gen.cpp).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace webview_shell {

struct AssetEntry {
  std::string_view path;  // "/index.html", "/assets/index-….js"
  std::span<const unsigned char> brotli;
  std::size_t served_size;
};

struct ServedAsset {
  std::string bytes;
  std::string_view content_type;
};

class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The file for a request path: the query and fragment are dropped and "/" means "/index.html".
  // None for paths the table does not hold, and for an entry whose stream does not decode to its
  // recorded size (a broken build must not serve a truncated script).
  std::optional<ServedAsset> serve(std::string_view request_path) const;
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

// The content type by file extension; module scripts load only as text/javascript.
std::string_view content_type_for(std::string_view path);

}  // namespace webview_shell
