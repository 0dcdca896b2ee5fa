#pragma once
// Documents, drafts and packages for the front end: thin steps over the local store and the kernel.

#include <optional>
#include <string>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/command_result.hpp"

namespace dodozir_avezedi_vid {

CommandResult load_draft(AppState& state, const std::string& draft_id);
// A new UUID when no id is given; the document's steps get ids; updatedAt is the time in whole seconds.
CommandResult save_draft(AppState& state, const std::optional<std::string>& draft_id, const std::string& package_id,
                         const json& document);
CommandResult list_drafts(AppState& state);
CommandResult delete_draft(AppState& state, const std::string& draft_id);
CommandResult load_builtin(AppState& state, const std::string& id);
CommandResult list_builtins(AppState& state);
CommandResult load_local_package(AppState& state, const std::string& id);
CommandResult list_local_packages(AppState& state);
CommandResult list_field_profiles(AppState& state);
CommandResult list_definition_packs(AppState& state);
CommandResult list_inventoriable_thing_types(AppState& state);
// SHA-256 of the canonical JSON text of any value.
CommandResult canonical_hash(const json& document);
// Reading errors and verification errors make ok false; FlowGuide issues are listed but never do.
CommandResult validate_document(AppState& state, const json& document);
CommandResult veldric_data_root(AppState& state);
// Publishes with legacy guides migrated, then exports for Orvane when a folder is configured; a
// failed export is reported on the error stream and never fails the publish.
CommandResult publish_local(AppState& state, const json& document);
CommandResult export_definitions_dir(AppState& state, const std::string& target_dir);

}  // namespace dodozir_avezedi_vid
