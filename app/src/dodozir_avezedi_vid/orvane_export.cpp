/*
 * Writes stored packages as plain JSON files into a folder taken from the environment or the
 * development checkout. After a publish, export_published_package resolves that folder and passes
 * the id to the single-package export, which loads the stored document, derives a file name from
 * the id and replaces the file of that name. The whole-store export runs the same step for each
 * listed package.
 */
#include "dodozir_avezedi_vid/orvane_export.hpp"

#include "dodozir_avezedi_vid/publish_local.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/diagnostics.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace text = platform::text;

fs::path built_in_development_definitions_dir() { return TV_DEFINITIONS_DIR; }

std::optional<fs::path> resolve_orvane_definitions_dir(const platform::env::Lookup& env,
                                                       const fs::path& development_dir) {
  // A value that is not UTF-8, or is blank once trimmed, is no error: control falls through to the
  // development folder.
  if (auto value = env("TARNIVO_DEFINITIONS_DIR"); value && text::valid_utf8(*value)) {
    std::string_view trimmed = text::trim(*value);
    if (!trimmed.empty()) return fs::path(std::string(trimmed));
  }
  if (development_dir.empty()) return std::nullopt;
  // The parent is tested because the definitions folder itself may not exist yet;
  // export_package_to_dir creates it. Without a checkout nothing is created.
  auto checkout = platform::fs::kind_of(development_dir.parent_path());
  if (checkout && *checkout == platform::fs::Kind::directory) return development_dir;
  return std::nullopt;
}

std::string export_file_name(std::string_view id) {
  while (id.starts_with('@')) id.remove_prefix(1);
  std::string name;
  for (char c : id) {
    if (c == '/') {
      name += "__";
    } else {
      name += c;
    }
  }
  return name + ".json";
}

Result<fs::path> LocalStore::export_package_to_dir(std::string_view id, const fs::path& dir) const {
  if (auto made = platform::fs::create_directories(dir); !made) return std::unexpected(io_err(made.error()));
  auto document = load_local_package_for_export(id);
  if (!document) return std::unexpected(std::move(document.error()));
  const fs::path path = dir / export_file_name(id);
  if (auto written = platform::fs::replace_file(path, platform::json_text::write_pretty(*document)); !written) {
    return std::unexpected(io_err(written.error()));
  }
  return path;
}

Result<std::size_t> LocalStore::export_definitions_dir(const fs::path& dir) const {
  if (auto made = platform::fs::create_directories(dir); !made) return std::unexpected(io_err(made.error()));
  auto listed = list_local_packages();
  if (!listed) return std::unexpected(std::move(listed.error()));
  for (const auto& row : *listed) {
    // The first failure ends the export, and the files written before it stay in place.
    if (auto exported = export_package_to_dir(row.id, dir); !exported) return std::unexpected(std::move(exported.error()));
  }
  return listed->size();
}

void export_published_package(const LocalStore& store, PublishResult& result, const platform::env::Lookup& env,
                              ExportFailure failure, const fs::path& development_dir) {
  auto dir = resolve_orvane_definitions_dir(env, development_dir);
  if (!dir) return;
  auto exported = store.export_package_to_dir(result.id, *dir);
  if (exported) {
    // The path is set only on success, so after a failed export PublishResult::to_json leaves the
    // key out.
    result.orvaneExportPath = text::utf8_lossy(exported->native());
  } else if (failure == ExportFailure::reported) {
    platform::diagnostics::line("[veldric] published " + result.id + " but Orvane export to " +
                                text::utf8_lossy(dir->native()) + " failed: " + exported.error());
  }
}

}  // namespace dodozir_avezedi_vid
