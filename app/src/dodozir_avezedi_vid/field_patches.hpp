#pragma once
// Field changes as the page sends them, and the engine's patch map made of them.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "definition_kernel/engine/session.hpp"
#include "platform/json_text.hpp"

namespace dodozir_avezedi_vid {

// `valueJson` is the new value as JSON text; none clears the field.
struct FieldPatchIn {
  std::string field_id;
  std::optional<std::string> value_json;
};

// An object {fieldId, valueJson} (other keys ignored) or a two-element array. `duplicates` are the
// repeated keys of the argument text, so a repeated key is refused.
std::expected<FieldPatchIn, std::string> read_field_patch(const nlohmann::json& value,
                                                          const platform::json_text::DuplicateKeys* duplicates);

// The patch map: a blank field id fails the whole list ("field_id must not be empty"), a value text
// that does not read fails with the reader's text, a later patch of one field wins.
std::expected<definition_kernel::FieldPatches, std::string> parse_patches(const std::vector<FieldPatchIn>& patches);

}  // namespace dodozir_avezedi_vid
