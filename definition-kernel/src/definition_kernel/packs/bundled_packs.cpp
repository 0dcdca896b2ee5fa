// The summaries of the community, local pie shop and sprint delivery packs.

#include <array>
#include <utility>

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/definition_packs.hpp"
#include "definition_kernel/packs/local_pie_shop_pack.hpp"
#include "definition_kernel/packs/sprint_delivery_pack.hpp"

namespace definition_kernel {
namespace {

// What enabling the community and pie shop packs also enables.
std::vector<std::string> inventory_enable_ids() {
  return {"@varirev/add-remove-inventory@0.2.0", "@varirev/economic-intent@1.1.0"};
}

// Fills only what the pack summaries have in common; the callers add members, seeds, enable ids
// and root processes. The unit type is a separate argument because it need not come from the same
// pack as the metadata.
BundledDefinitionPack summary_of(const PackMeta& meta, std::string unit_type_id) {
  BundledDefinitionPack pack;
  pack.id = meta.id;
  pack.label = meta.label;
  pack.description = meta.description;
  pack.unit_type_id = std::move(unit_type_id);
  return pack;
}

}  // namespace

// Keeps the order of the rows, and no rows give an empty list.
std::vector<PackRootProcess> root_processes_from_rows(std::span<const RootProcessRow> rows) {
  std::vector<PackRootProcess> processes;
  processes.reserve(rows.size());
  for (const auto& row : rows) processes.push_back({row.definitionId, row.label});
  return processes;
}

std::vector<PackRootProcess> pie_shop_root_processes(std::span<const std::string> process_ids) {
  // The ids match in full, version included. A process raised to a new version needs its entry
  // here changed as well, or it loses its label.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> labels{{
      {"@varirev/pie-shop-initial-setup@0.2.0", "Setup inventory"},
      {"@varirev/make-dough@0.1.0", "Make dough"},
      {"@varirev/fill-crusts@0.1.0", "Fill crusts"},
      {"@varirev/bake-pies@0.1.0", "Bake pies"},
  }};
  std::vector<PackRootProcess> processes;
  processes.reserve(process_ids.size());
  for (const auto& id : process_ids) {
    std::string label = id;
    for (const auto& [known, known_label] : labels)
      if (id == known) label = known_label;
    processes.push_back({id, std::move(label)});
  }
  return processes;
}

// Sets no root processes, so that list keeps its initial state, unlike in the two shop and
// delivery summaries below.
BundledDefinitionPack community_bundled_pack() {
  const auto& community = community_pack::community_pack();
  auto pack = summary_of(community.pack, community.unitTypeId);
  pack.pack_member_ids = community.member_ids();
  pack.pack_unit_seeds = community.unitSeeds;
  pack.enable_ids = inventory_enable_ids();
  return pack;
}

BundledDefinitionPack pie_shop_bundled_pack() {
  const auto& pie_shop = local_pie_shop_pack::local_pie_shop_pack();
  // The pie shop takes its unit type from the community pack, so building this summary reads both
  // packs.
  auto pack = summary_of(pie_shop.pack, community_pack::community_pack().unitTypeId);
  pack.pack_member_ids = local_pie_shop_pack::commodity_member_ids();
  // Process ids are appended after the commodity ids, and the same processIds also supply the root
  // processes below, so each root process is a member too.
  pack.pack_member_ids.insert(pack.pack_member_ids.end(), pie_shop.processIds.begin(),
                              pie_shop.processIds.end());
  pack.pack_unit_seeds = local_pie_shop_pack::unit_seeds();
  pack.enable_ids = inventory_enable_ids();
  pack.root_processes = pie_shop_root_processes(pie_shop.processIds);
  return pack;
}

// Member and enable ids are taken as the pack lists them, without the inventory ids that the other
// two summaries enable. The labels of the root processes come from the pack's own rows instead of
// a table here.
BundledDefinitionPack sprint_delivery_bundled_pack() {
  const auto& sprint = sprint_delivery_pack::sprint_delivery_pack();
  auto pack = summary_of(sprint.pack, sprint.unitTypeId);
  pack.pack_member_ids = sprint.memberIds;
  pack.pack_unit_seeds = sprint_delivery_pack::unit_seeds();
  pack.enable_ids = sprint.extraEnableIds;
  pack.root_processes = root_processes_from_rows(sprint.rootProcessThings);
  return pack;
}

}  // namespace definition_kernel
