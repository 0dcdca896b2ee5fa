#pragma once
// The library's lists: field profiles, inventoriable Thing types, and the definition packs.

#include <optional>
#include <string>
#include <vector>

#include "dodozir_avezedi_vid/local_packages.hpp"

namespace dodozir_avezedi_vid {

struct DefinitionPackLibraryEntry {
  std::string packId;
  std::string label;
  std::optional<std::string> description;
  std::vector<PackageSummary> processes;

  ordered_json to_json() const;
};

}  // namespace dodozir_avezedi_vid
