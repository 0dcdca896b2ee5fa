#pragma once
// The library's lists: field profiles, inventoriable Thing types, and the definition packs.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "definition_kernel/packs/definition_packs.hpp"
#include "dodozir_avezedi_vid/local_packages.hpp"

namespace dodozir_avezedi_vid {

struct DefinitionPackLibraryEntry {
  std::string packId;
  std::string label;
  std::optional<std::string> description;
  std::vector<PackageSummary> processes;

  ordered_json to_json() const;
};

// One entry per pack: its root processes (listed whether or not a library document has their id),
// then its members that are Thing types with the "process" capability; each id once.
std::vector<DefinitionPackLibraryEntry> definition_pack_entries(
    std::span<const definition_kernel::BundledDefinitionPack> packs, const std::vector<json>& library);

// Works out what the listings take from the carried library alone, once per process; the listings
// wait for it when it is under way. The program runs it off the window's thread as it starts.
void prepare_carried_listings();

}  // namespace dodozir_avezedi_vid
