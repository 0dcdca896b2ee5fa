#pragma once
// Where a package envelope lives, and what it holds.

#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

// <root>/packages/<namespace>/<name>@<version text>.json. Fails with the parser's text, or with the
// refusal of an id whose namespace or name would name a file outside its namespace folder.
Result<fs::path> package_path(const fs::path& root, std::string_view id);

// The envelope of a published package.
json envelope(const std::string& content_hash, json document, json graph_document, const std::string& id,
              bool technically_verified);
// The envelope file's text: pretty, keys sorted at every depth.
std::string envelope_text(const json& envelope);

}  // namespace dodozir_avezedi_vid
