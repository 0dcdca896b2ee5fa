#pragma once
// What the webshop and bike shop packs generate alike: their unit rows, the commodity a stock field
// binds to, the opening-stock field and the setup-inventory process that holds those fields.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/packs/pack_records.hpp"

namespace definition_kernel::shop_pack {

// The community unit rows named by `seed_symbols`, by the units (not the packaging) of
// `shared_rows` and by the units and packaging of `own_rows`; in unit table order, each once.
std::vector<UnitSeed> unit_seeds(std::span<const std::string> seed_symbols,
                                 std::span<const CommodityRow* const> shared_rows,
                                 std::span<const CommodityRow> own_rows);

// The definition id of the commodity a stock field binds to: the slug's community row if there is
// one, else its row in `own_rows`. A slug in neither table is a defect:
// "unknown commodity slug for {binding_name} field binding: {slug}".
std::string bound_commodity_id(std::string_view slug, std::span<const CommodityRow> own_rows,
                               std::string_view binding_name);

// An optional opening-stock field bound to the commodity `commodity_id`, with a typical amount.
json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          double amount, std::string_view commodity_id, std::string_view unit_symbol);

// The "Setup inventory" process `id`: `fields`, all collected by its one FormBox, in order.
json setup_inventory_document(std::string_view id, std::vector<json> fields);

}  // namespace definition_kernel::shop_pack
