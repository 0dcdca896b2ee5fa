#include "dodozir_avezedi_vid/package_paths.hpp"

#include <algorithm>

#include "definition_kernel/model/ids.hpp"

namespace dodozir_avezedi_vid {

namespace {

bool names_one_file(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  return std::none_of(part.begin(), part.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
  });
}

}  // namespace

Result<fs::path> package_path(const fs::path& root, std::string_view id) {
  auto parsed = definition_kernel::PackageId::parse(id);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (!names_one_file(parsed->namespace_) || !names_one_file(parsed->name)) {
    return std::unexpected("package id '" + quoted_for_error(id) +
                           "' cannot name a package file: namespace and name must not be empty, \".\" or "
                           "\"..\", nor hold \"/\", \"\\\" or control characters");
  }
  return root / "packages" / parsed->namespace_ /
         (parsed->name + "@" + parsed->version.to_string() + ".json");
}

std::string envelope_text(const std::string& content_hash, const json& document, const json& graph_document,
                          const std::string& id, bool technically_verified) {
  json envelope = json::object();
  envelope["contentHash"] = content_hash;
  envelope["document"] = document;
  envelope["graphDocument"] = graph_document;
  envelope["id"] = id;
  envelope["technicallyVerified"] = technically_verified;
  return platform::json_text::write_pretty(envelope);
}

}  // namespace dodozir_avezedi_vid
