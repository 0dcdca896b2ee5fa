/*
 * Checks the common summary form into which the community, pie shop and sprint delivery packs are
 * turned. One table pins ids, sizes and the first and last members of all three, and further tests
 * cover how root processes get their labels, either from a list of ids or from rows that carry
 * them.
 */
#include <gtest/gtest.h>

#include "definition_kernel/packs/definition_packs.hpp"

namespace {

using namespace definition_kernel;

TEST(BundledPacks, Summaries) {
  // Shared by the community and pie shop cases; sprint delivery enables just the first of these
  // ids.
  const std::vector<std::string> inventory = {"@varirev/add-remove-inventory@0.2.0",
                                              "@varirev/economic-intent@1.1.0"};
  // The two end members together with the count catch a shifted or shortened list without spelling
  // out all 159 ids.
  struct Case {
    BundledDefinitionPack pack;
    std::string id, label, first_member, last_member;
    std::size_t members, seeds;
    std::vector<std::string> enable_ids;
    std::size_t roots;
  };
  const Case cases[] = {
      {community_bundled_pack(), "@varirev/pack-community-commodities@1.0.0", "Community Commodities",
       "@varirev/apples@1.0.0", "@varirev/lets-time-credit@1.0.0", 159, 41, inventory, 0},
      {pie_shop_bundled_pack(), "@varirev/pack-local-pie-shop@1.0.0", "Local pie shop",
       "@varirev/butter@1.0.0", "@varirev/bake-pies@0.1.0", 17, 23, inventory, 4},
      {sprint_delivery_bundled_pack(),
       "@varirev/pack-sprint-delivery@0.1.0",
       "Sprint delivery",
       "@varirev/communal-goal@0.1.0",
       "@varirev/labour-hour@1.0.0",
       14,
       3,
       {"@varirev/add-remove-inventory@0.2.0"},
       0},
  };
  for (const auto& c : cases) {
    const auto& p = c.pack;
    EXPECT_EQ(p.id, c.id);
    EXPECT_EQ(p.label, c.label);
    EXPECT_TRUE(p.description.has_value());
    EXPECT_EQ(p.unit_type_id, "@varirev/unit@1.2.0");
    // Has to stop the test on a wrong count, since front() and back() are undefined on an empty
    // list.
    ASSERT_EQ(p.pack_member_ids.size(), c.members) << c.id;
    EXPECT_EQ(p.pack_member_ids.front(), c.first_member);
    EXPECT_EQ(p.pack_member_ids.back(), c.last_member);
    EXPECT_EQ(p.pack_unit_seeds.size(), c.seeds) << c.id;
    EXPECT_EQ(p.enable_ids, c.enable_ids) << c.id;
    EXPECT_EQ(p.root_processes.size(), c.roots) << c.id;
  }
}

TEST(BundledPacks, PieShopRootProcesses) {
  const auto pack = pie_shop_bundled_pack();
  EXPECT_EQ(pack.root_processes,
            (std::vector<PackRootProcess>{{"@varirev/pie-shop-initial-setup@0.2.0", "Setup inventory"},
                                          {"@varirev/make-dough@0.1.0", "Make dough"},
                                          {"@varirev/fill-crusts@0.1.0", "Fill crusts"},
                                          {"@varirev/bake-pies@0.1.0", "Bake pies"}}));
  // The pack's commodity ids come first, its process ids last.
  EXPECT_EQ(pack.pack_member_ids[12], "@varirev/baked-pies@1.0.0");
  // Of the 17 members the last four are the root processes, so the boundary falls between indexes
  // 12 and 13.
  EXPECT_EQ(pack.pack_member_ids[13], "@varirev/pie-shop-initial-setup@0.2.0");

  // Labels match whole ids only; repeats are kept.
  const std::vector<std::string> ids = {"@varirev/bake-pies@0.1.0", "@varirev/bake-pies@0.1",
                                        "@varirev/bake-pies@0.1.0"};
  // An id without a known label, here the one ending in "0.1", serves as its own label instead of
  // being dropped.
  EXPECT_EQ(pie_shop_root_processes(ids),
            (std::vector<PackRootProcess>{{"@varirev/bake-pies@0.1.0", "Bake pies"},
                                          {"@varirev/bake-pies@0.1", "@varirev/bake-pies@0.1"},
                                          {"@varirev/bake-pies@0.1.0", "Bake pies"}}));
}

TEST(BundledPacks, RootProcessesFromRows) {
  // The rows are deliberately out of alphabetical order, to show that their order is kept.
  const std::vector<RootProcessRow> rows = {{"@varirev/b@1", "B"}, {"@varirev/a@1", "A"}};
  EXPECT_EQ(root_processes_from_rows(rows),
            (std::vector<PackRootProcess>{{"@varirev/b@1", "B"}, {"@varirev/a@1", "A"}}));
}

}  // namespace
