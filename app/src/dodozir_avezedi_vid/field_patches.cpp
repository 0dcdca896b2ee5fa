/*
 * Turns the page's field changes into the engine's patch map in two steps: read_field_patch checks
 * the form of one change, and parse_patches then parses the value texts and joins the changes by
 * field id.
 */
#include "dodozir_avezedi_vid/field_patches.hpp"

#include "platform/json_record.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace rec = platform::record;
using nlohmann::json;

std::expected<FieldPatchIn, std::string> read_field_patch(
    const json& value, const platform::json_text::DuplicateKeys* duplicates) {
  FieldPatchIn patch;
  // Each member writes straight into `patch`, so `patch` must be declared before this list and
  // stay in place until read_into is done.
  const rec::Member members[] = {
      {{"fieldId"}, true, rec::into(patch.field_id, rec::read_string)},
      {{"valueJson"}, false, rec::into(patch.value_json, rec::read_optional_string)},
  };
  const rec::RecordShape shape{.type_text = "struct FieldPatchIn",
                               .context = rec::Context::direct,
                               .array_needs_all = true,
                               .duplicates = duplicates};
  return rec::read_into(value, shape, members, patch);
}

std::expected<definition_kernel::FieldPatches, std::string> parse_patches(
    const std::vector<FieldPatchIn>& patches) {
  definition_kernel::FieldPatches map;
  for (const auto& patch : patches) {
    if (platform::text::is_blank(patch.field_id)) return std::unexpected("field_id must not be empty");
    std::optional<json> value;
    // A missing text leaves the optional empty, which differs from the text "null": that one
    // parses to a JSON null held in the optional.
    if (patch.value_json) {
      auto parsed = platform::json_text::parse(*patch.value_json);
      if (!parsed) return std::unexpected(std::move(parsed.error()));
      value = std::move(*parsed);
    }
    // Overwrites an earlier entry: patches of field "a" with 1 and then 2 leave 2.
    map.insert_or_assign(patch.field_id, std::move(value));
  }
  return map;
}

}  // namespace dodozir_avezedi_vid
