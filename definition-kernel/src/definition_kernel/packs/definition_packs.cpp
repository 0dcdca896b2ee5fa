// The list of the five packs, and the summaries of the bike shop and webshop packs.

#include "definition_kernel/packs/definition_packs.hpp"

#include "definition_kernel/packs/bike_shop_pack.hpp"
#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/webshop_pack.hpp"

namespace definition_kernel {
namespace {

// The push order is the order callers see in the span. The reserve matches the five pushes and
// only saves reallocations; a sixth pack would still work without changing it.
std::vector<BundledDefinitionPack> build_pack_list() {
  std::vector<BundledDefinitionPack> packs;
  packs.reserve(5);
  packs.push_back(community_bundled_pack());
  packs.push_back(pie_shop_bundled_pack());
  packs.push_back(sprint_delivery_bundled_pack());
  packs.push_back(bike_shop_bundled_pack());
  packs.push_back(webshop_bundled_pack());
  return packs;
}

}  // namespace

std::span<const BundledDefinitionPack> bundled_definition_packs() {
  // Has to be static: the returned span only points at the vector's elements and does not own
  // them.
  static const std::vector<BundledDefinitionPack> packs = build_pack_list();
  return packs;
}

// Copies the texts out of the shared bike shop pack, so the summary stays independent of it.
// Designated initialisers must follow the member order of BundledDefinitionPack, so reordering
// that struct means reordering both builders here.
BundledDefinitionPack bike_shop_bundled_pack() {
  const BikeShopPack& bike_shop = bike_shop_pack::bike_shop_pack();
  return {
      .id = bike_shop.pack.id,
      .label = bike_shop.pack.label,
      .description = bike_shop.pack.description,
      .unit_type_id = bike_shop.unitTypeId,
      .pack_member_ids = bike_shop_pack::member_ids(),
      .pack_unit_seeds = bike_shop_pack::unit_seeds(),
      .enable_ids = bike_shop.extraEnableIds,
      .root_processes = root_processes_from_rows(bike_shop.rootProcessThings),
  };
}

// The member ids are copied ready-made from the webshop text, whereas the bike shop summary gets
// them from a member_ids() call.
BundledDefinitionPack webshop_bundled_pack() {
  const WebshopPack& webshop = webshop_pack::webshop_pack();
  return {
      .id = webshop.pack.id,
      .label = webshop.pack.label,
      .description = webshop.pack.description,
      // The community's Unit type, not the webshop text's own "unitTypeId".
      .unit_type_id = community_pack::community_pack().unitTypeId,
      .pack_member_ids = webshop.memberIds,
      .pack_unit_seeds = webshop_pack::unit_seeds(),
      .enable_ids = webshop.extraEnableIds,
      .root_processes = root_processes_from_rows(webshop.rootProcessThings),
  };
}

}  // namespace definition_kernel
