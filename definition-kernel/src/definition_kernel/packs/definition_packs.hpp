#pragma once
// The list of the five built-in definition packs, one uniform summary each.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "definition_kernel/packs/pack_records.hpp"

namespace definition_kernel {

// A process a pack offers as a starting point.
struct PackRootProcess {
  std::string definition_id;
  std::string label;

  friend bool operator==(const PackRootProcess&, const PackRootProcess&) = default;
};

// The summary of one pack.
struct BundledDefinitionPack {
  std::string id;
  std::string label;
  std::optional<std::string> description;
  std::string unit_type_id;
  std::vector<std::string> pack_member_ids;
  std::vector<UnitSeed> pack_unit_seeds;
  std::vector<std::string> enable_ids;
  std::vector<PackRootProcess> root_processes;

  friend bool operator==(const BundledDefinitionPack&, const BundledDefinitionPack&) = default;
};

// The five summaries, built once on first use: community commodities, local pie shop, sprint
// delivery, bike shop, webshop.
std::span<const BundledDefinitionPack> bundled_definition_packs();

// Each builder makes a new summary of its pack.
BundledDefinitionPack community_bundled_pack();
BundledDefinitionPack pie_shop_bundled_pack();
BundledDefinitionPack sprint_delivery_bundled_pack();
BundledDefinitionPack bike_shop_bundled_pack();
BundledDefinitionPack webshop_bundled_pack();

// One root process per "rootProcessThings" row, in row order.
std::vector<PackRootProcess> root_processes_from_rows(std::span<const RootProcessRow> rows);
// One root process per pie shop process id, in order, labelled by the pie shop's label table (an id
// not in it is its own label).
std::vector<PackRootProcess> pie_shop_root_processes(std::span<const std::string> process_ids);

}  // namespace definition_kernel
