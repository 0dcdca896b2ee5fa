/*
 * Maps a package id to its envelope file under the store root, and builds the envelope's JSON
 * value and its text.
 */
#include "dodozir_avezedi_vid/package_paths.hpp"

#include "definition_kernel/model/ids.hpp"
#include "dodozir_avezedi_vid/package_id_check.hpp"

namespace dodozir_avezedi_vid {

Result<fs::path> package_path(const fs::path& root, std::string_view id) {
  auto parsed = definition_kernel::PackageId::parse(id);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // This must come before the join: a ".." segment or one with a slash would lead the path out of
  // its namespace folder.
  if (auto usable = check_package_id_segments(*parsed, id); !usable) return std::unexpected(std::move(usable.error()));
  return root / "packages" / parsed->namespace_ /
         (parsed->name + "@" + parsed->version.to_string() + ".json");
}

json envelope(const std::string& content_hash, json document, json graph_document, const std::string& id,
              bool technically_verified) {
  json out = json::object();
  // publish_local passes the hash of the stored document, so contentHash covers `document` and not
  // `graphDocument`.
  out["contentHash"] = content_hash;
  out["document"] = std::move(document);
  out["graphDocument"] = std::move(graph_document);
  out["id"] = id;
  out["technicallyVerified"] = technically_verified;
  return out;
}

std::string envelope_text(const json& envelope) { return platform::json_text::write_pretty(envelope); }

}  // namespace dodozir_avezedi_vid
