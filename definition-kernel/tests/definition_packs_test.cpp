/*
 * Pins down the list of bundled packs: its order, each pack's identity and members, and what it
 * enables or starts. One table of expected values is compared with the list by position, and later
 * tests use the same positions to match single-pack functions against it. The remaining tests
 * check that callers on several threads get the same storage, and that two packs end their
 * document lists with the same document.
 */
#include "definition_kernel/packs/definition_packs.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "definition_kernel/packs/sprint_delivery_pack.hpp"
#include "definition_kernel/packs/webshop_pack.hpp"
#include "pack_test_support.hpp"

namespace {

using namespace definition_kernel;
using namespace pack_test;

// Shared by the expected rows below. The packs differ in which of these they enable: the webshop
// lists both intent versions, while sprint delivery and the bike shop list neither.
const std::string inventory = "@varirev/add-remove-inventory@0.2.0";
const std::string intent_1_0 = "@varirev/economic-intent@1.0.0";
const std::string intent_1_1 = "@varirev/economic-intent@1.1.0";

// Rows are filled by position, so the order of these fields must match the order of the values in
// the table below.
struct Expected {
  std::string id;
  std::string label;
  std::string description;
  // The count and the two ends stand for the member list; the ids between them are not compared in
  // this file's table.
  std::size_t members;
  std::string first_member;
  std::string last_member;
  std::vector<std::string> unit_symbols;  // empty: not checked here (the community's 41)
  std::vector<std::string> enable_ids;
  std::vector<PackRootProcess> root_processes;
};

TEST(DefinitionPacks, TheFivePacksInOrder) {
  // Position is part of the expectation, since row i is compared with pack i: a new pack in the
  // middle also shifts the indexes 3 and 4 used further down.
  const std::vector<Expected> expected = {
      {"@varirev/pack-community-commodities@1.0.0",
       "Community Commodities",
       "Curated inventoriable commodity Thing types with measure/packaging defaults, shared Unit Things for "
       "measure and packaging, and currency resource kinds (Euro / USD / CHF).",
       159,
       "@varirev/apples@1.0.0",
       "@varirev/lets-time-credit@1.0.0",
       {},
       {inventory, intent_1_1},
       {}},
      {"@varirev/pack-local-pie-shop@1.0.0",
       "Local pie shop",
       "Apple-pie production processes (make dough, fill crusts, bake) plus inventoriable WIP/finished "
       "goods. "
       "Reuses community commodity definition IDs for shared ingredients; no pack dependency.",
       17,
       "@varirev/butter@1.0.0",
       "@varirev/bake-pies@0.1.0",
       {},
       {inventory, intent_1_1},
       {{"@varirev/pie-shop-initial-setup@0.2.0", "Setup inventory"},
        {"@varirev/make-dough@0.1.0", "Make dough"},
        {"@varirev/fill-crusts@0.1.0", "Fill crusts"},
        {"@varirev/bake-pies@0.1.0", "Bake pies"}}},
      {"@varirev/pack-sprint-delivery@0.1.0",
       "Sprint delivery",
       "Communal goals, epics, personal/shared sprints, work-item lifecycle, and sprint ceremonies with "
       "labour-hour capacity. Create nouns and work items from +, then run ceremonies. Multi-try Processes "
       "mint new instances with precededBy lineage \u2014 completed runs stay terminal.",
       14,
       "@varirev/communal-goal@0.1.0",
       "@varirev/labour-hour@1.0.0",
       {"hour", "day", "month"},
       {inventory},
       {}},
      {"@varirev/pack-bike-shop@0.1.0",
       "Bike shop",
       "Full small bike shop: customers, tracked bikes, repair jobs, service quotes, parts/accessories "
       "stock, "
       "labour, euro sales. Create customers/bikes/repairs/quotes from +; root Processes cover inventory "
       "setup, receive/sell parts, and buy/sell bikes. Multi-try Processes mint new instances with "
       "precededBy lineage \u2014 completed runs stay terminal.",
       37,
       "@varirev/labour-hour@1.0.0",
       "@varirev/rel-process-preceded-by@0.1.0",
       {"each", "hour", "day", "month", "box", "bottle", "pack"},
       {inventory},
       {{"@varirev/bike-shop-setup-inventory@0.1.0", "Setup inventory"},
        {"@varirev/receive-parts@0.1.0", "Receive parts"},
        {"@varirev/sell-parts@0.1.0", "Sell parts"},
        {"@varirev/sell-bike@0.1.0", "Sell bike"},
        {"@varirev/buy-used-bike@0.1.0", "Buy used bike"}}},
      {"@varirev/pack-webshop@0.1.0",
       "Webshop",
       "Generic webshop: Product catalog, Customer, Cart, Checkout, Order lifecycle, payment/fulfill/ship/"
       "return with demo SKU stock and Euro. Multi-try Processes mint new instances with precededBy lineage "
       "\u2014 completed runs stay terminal.",
       20,
       "@varirev/webshop-product@0.1.0",
       "@varirev/rel-process-preceded-by@0.1.0",
       {"each", "box", "pack"},
       {inventory, intent_1_0, intent_1_1},
       {{"@varirev/webshop-setup-inventory@0.1.0", "Setup inventory"}}},
  };
  const auto packs = bundled_definition_packs();
  // Stops on a different count, so that the loop cannot index past the shorter list.
  ASSERT_EQ(packs.size(), expected.size());
  for (std::size_t i = 0; i < packs.size(); ++i) {
    const auto& pack = packs[i];
    const auto& want = expected[i];
    // Adds the pack id to each failure inside this pass, as the checks themselves do not say which
    // pack they belong to.
    SCOPED_TRACE(want.id);
    EXPECT_EQ(pack.id, want.id);
    EXPECT_EQ(pack.label, want.label);
    EXPECT_EQ(pack.description, want.description);
    EXPECT_EQ(pack.unit_type_id, "@varirev/unit@1.2.0");
    // Also protects the next two lines, because front() and back() are undefined on an empty
    // vector. A failure here leaves the whole test, so later packs go unchecked in that run.
    ASSERT_EQ(pack.pack_member_ids.size(), want.members);
    EXPECT_EQ(pack.pack_member_ids.front(), want.first_member);
    EXPECT_EQ(pack.pack_member_ids.back(), want.last_member);
    // An empty list means "not compared", not "no units". The two packs that leave it empty have
    // their row counts checked after the loop.
    if (!want.unit_symbols.empty()) {
      EXPECT_EQ(symbols_of(pack.pack_unit_seeds), want.unit_symbols);
    }
    EXPECT_EQ(pack.enable_ids, want.enable_ids);
    EXPECT_EQ(pack.root_processes, want.root_processes);
  }
  EXPECT_EQ(packs[0].pack_unit_seeds.size(), 41u);
  EXPECT_EQ(packs[1].pack_unit_seeds.size(), 23u);
}

TEST(DefinitionPacks, WebshopTakesTheCommunityUnitTypeAndItsOwnUnitRows) {
  const BundledDefinitionPack webshop = webshop_bundled_pack();
  // The single-pack function must give the same value as the list entry, so the two ways to reach
  // a pack cannot drift apart.
  EXPECT_EQ(webshop, bundled_definition_packs()[4]);
  EXPECT_EQ(webshop.pack_member_ids, webshop_pack::webshop_pack().memberIds);
  // The unit rows come from the webshop's own function, which selects three symbols (each, box,
  // pack) in the table above, not the community's 41.
  EXPECT_EQ(webshop.pack_unit_seeds, webshop_pack::unit_seeds());
  EXPECT_EQ(bike_shop_bundled_pack(), bundled_definition_packs()[3]);
}

TEST(DefinitionPacks, BuiltOnceAndSharedByConcurrentCallers) {
  std::vector<const BundledDefinitionPack*> seen(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing i while threads run. Each
  // thread fills a different element of a vector that is not resized.
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = bundled_definition_packs().data(); });
  for (auto& t : threads) t.join();
  // Compares addresses, not contents: a second list with equal packs would still fail.
  for (const auto* p : seen) EXPECT_EQ(p, bundled_definition_packs().data());
}

TEST(DefinitionPacks, WebshopCarriesTheSprintDeliveryLineageDocument) {
  const auto& webshop = webshop_pack::webshop_pack().documents;
  const auto& sprint = sprint_delivery_pack::sprint_delivery_pack().documents;
  // Looks at the last position in both lists, so appending a document to just one of the packs
  // breaks this even when the shared document is intact.
  EXPECT_TRUE(pack_test::same_json(webshop.back(), sprint.back()));
}

}  // namespace
