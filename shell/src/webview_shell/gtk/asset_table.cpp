/*
 * Turns a request path into a file's bytes and content type. The path is reduced to a table key,
 * the matching entry is decompressed, and the type follows from the key's extension. Nothing is
 * cached: a repeated request decompresses again into a string of its own, and the table is only
 * read.
 */
#include "webview_shell/gtk/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/text.hpp"

namespace webview_shell {
namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array content_types{
    TypeByExtension{".html", "text/html; charset=utf-8"},
    TypeByExtension{".js", "text/javascript; charset=utf-8"},
    TypeByExtension{".mjs", "text/javascript; charset=utf-8"},
    TypeByExtension{".css", "text/css; charset=utf-8"},
    TypeByExtension{".json", "application/json"},
    TypeByExtension{".map", "application/json"},
    TypeByExtension{".svg", "image/svg+xml"},
    TypeByExtension{".png", "image/png"},
    TypeByExtension{".jpg", "image/jpeg"},
    TypeByExtension{".ico", "image/x-icon"},
    TypeByExtension{".woff2", "font/woff2"},
    TypeByExtension{".woff", "font/woff"},
    TypeByExtension{".txt", "text/plain; charset=utf-8"},
    TypeByExtension{".wasm", "application/wasm"},
};

std::string_view request_file(std::string_view request_path) {
  // With neither mark present the search gives npos and the whole path stays; "/a.js?v=1" becomes
  // "/a.js".
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  return request_path == "/" || request_path.empty() ? std::string_view("/index.html") : request_path;
}

std::optional<std::string> decompress(const AssetEntry& entry) {
  std::string out(entry.served_size, '\0');
  std::size_t decoded = out.size();
  auto* target = reinterpret_cast<std::uint8_t*>(out.data());
  // The buffer has exactly the recorded size, so a longer stream fails for want of room; a shorter
  // one decodes successfully and is caught by comparing the count.
  if (BrotliDecoderDecompress(entry.brotli.size(), entry.brotli.data(), &decoded, target) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != entry.served_size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/readme" has no extension and gets
  // the fallback type.
  if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
    auto extension = platform::text::ascii_lower(path.substr(dot));
    for (const auto& [known, type] : content_types) {
      if (known == extension) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> AssetTable::serve(std::string_view request_path) const {
  auto path = request_file(request_path);
  // The comparison is exact, with no percent-decoding or case folding, and the first of duplicate
  // paths wins.
  auto entry = std::ranges::find(entries_, path, &AssetEntry::path);
  if (entry == entries_.end()) return std::nullopt;
  auto bytes = decompress(*entry);
  if (!bytes) return std::nullopt;
  return ServedAsset{std::move(*bytes), content_type_for(path)};
}

}  // namespace webview_shell
