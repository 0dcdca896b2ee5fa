#pragma once
// The export for Orvane: one plain JSON file per package, holding its stored document.

#include <optional>
#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/store_files.hpp"
#include "platform/env.hpp"

namespace dodozir_avezedi_vid {

struct LocalStore;
struct PublishResult;

// The build's development definitions folder (empty: none).
fs::path built_in_development_definitions_dir();

// TARNIVO_DEFINITIONS_DIR trimmed when it is text and not blank; else `development_dir` when the
// checkout holding it (its parent folder) exists; else none. Resolved anew on every publish.
std::optional<fs::path> resolve_orvane_definitions_dir(
    const platform::env::Lookup& env, const fs::path& development_dir = built_in_development_definitions_dir());

// "a__b@1.0.0.json" for "@a/b@1.0.0": every leading "@" removed, each "/" as "__".
std::string export_file_name(std::string_view id);

enum class ExportFailure { reported, silent };

// After a successful local publish: exports the package into the resolved folder, if any, and sets
// the result's orvaneExportPath. A failure never fails the publish; `reported` writes one line
// naming the package, the folder and the failure to the error stream.
void export_published_package(const LocalStore& store, PublishResult& result, const platform::env::Lookup& env,
                              ExportFailure failure,
                              const fs::path& development_dir = built_in_development_definitions_dir());

}  // namespace dodozir_avezedi_vid
