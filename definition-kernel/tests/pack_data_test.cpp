#include "definition_kernel/packs/pack_data.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string file_text(const std::string& name) {
  std::ifstream in(std::string(TV_PACK_DATA_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PackData, CarriedTextsAreTheFilesByteForByte) {
  using namespace definition_kernel::pack_data;
  // The bike shop text holds `)"`, which a raw string literal could not carry.
  const std::pair<const char*, std::string_view> texts[] = {
      {"community_commodity_pack.json", community_commodity_pack_json()},
      {"local_pie_shop_pack.json", local_pie_shop_pack_json()},
      {"sprint_delivery_pack.json", sprint_delivery_pack_json()},
      {"webshop_pack.json", webshop_pack_json()},
      {"bike_shop_pack.json", bike_shop_pack_json()},
      {"builtin_definitions.json", builtin_definitions_json()},
  };
  for (const auto& [name, text] : texts) {
    const auto file = file_text(name);
    ASSERT_FALSE(file.empty()) << name;
    EXPECT_TRUE(file == text) << name;
    EXPECT_TRUE(text.ends_with("}\n") || text.ends_with("]\n")) << name;
  }
  // The pie shop text is carried exactly as given, newline included.
  EXPECT_EQ(local_pie_shop_pack_json().size(), 1849u);
}

}  // namespace
