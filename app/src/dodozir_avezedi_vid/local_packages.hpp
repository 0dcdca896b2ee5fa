#pragma once
// Rows of the package lists, and the summary of one envelope file.

#include <optional>
#include <string>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

struct PackageSummary {
  std::string id;
  std::string source;  // "local", "built-in" or "pack"
  std::optional<std::string> contentHash;
  std::optional<std::string> label;

  ordered_json to_json() const;
};

struct StoreReads;

// None when the file is no package: its name lacks the "json" extension, or it has no non-empty
// text "id". Read and parse failures are errors. What the file says is kept in `reads`.
Result<std::optional<PackageSummary>> package_summary_from_path(StoreReads& reads, const fs::path& path);

}  // namespace dodozir_avezedi_vid
