// The label cases the front end checks too: both sides read this one table, so the editor and the
// engine can never disagree on which FormBoxes are Publish or Unpublish steps.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "definition_kernel/engine/guide.hpp"
#include "platform/fs.hpp"
#include "test_json.hpp"

namespace definition_kernel {
namespace {

TEST(FormBoxLabels, SharedCaseTable) {
  const auto text = platform::fs::read_file(TV_KERNEL_TEST_DATA_DIR "/form_box_labels.json");
  ASSERT_TRUE(text) << text.error().text;
  const nlohmann::json rows = test_json::parse(*text);
  ASSERT_TRUE(rows.is_array());
  ASSERT_FALSE(rows.empty());
  for (const nlohmann::json& row : rows) {
    const nlohmann::json& label = row.at("label");
    const std::optional<std::string> given =
        label.is_string() ? std::optional<std::string>(label.get_ref<const std::string&>()) : std::nullopt;
    const std::string shown = given.value_or("(none)");
    EXPECT_EQ(is_publish_form_label(given), row.at("publish").get<bool>()) << shown;
    EXPECT_EQ(is_unpublish_form_label(given), row.at("unpublish").get<bool>()) << shown;
  }
}

}  // namespace
}  // namespace definition_kernel
