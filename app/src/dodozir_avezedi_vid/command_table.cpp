/*
 * Ties each command name to the function that answers it, the place it runs and the keys its
 * arguments are read by. build_table wraps every function with with_state or stateless, which turn
 * it into a CommandRun that decodes the arguments and then calls it. command_table builds the
 * entries once and hands out a view of them, and find_command searches that view by name. The
 * entries do not change after the build, so spans and pointers to them stay good until the program
 * exits.
 */
#include "dodozir_avezedi_vid/command_table.hpp"

#include <algorithm>
#include <vector>

#include "dodozir_avezedi_vid/analytics_commands.hpp"
#include "dodozir_avezedi_vid/document_commands.hpp"
#include "dodozir_avezedi_vid/intent_commands.hpp"
#include "dodozir_avezedi_vid/registry_commands.hpp"
#include "dodozir_avezedi_vid/session_commands.hpp"
#include "dodozir_avezedi_vid/settings_commands.hpp"

namespace dodozir_avezedi_vid {

namespace {

// A command listed with this holds the main thread until it returns, so one that waits on a remote
// service belongs under one of the two worker modes below.
constexpr Runs sync = Runs::on_main_thread;
// On the worker runtime: a slow registry or object store never holds the window.
constexpr Runs registry = Runs::on_own_worker;
// Kept in arrival order: a slow simulation or monitor command delays the next one, but a later one
// cannot overtake it.
constexpr Runs dataset = Runs::in_order_on_worker;

// Decoded values are passed by position, so the kinds and keys must follow the function's
// parameters after the state: session_stage reads "sessionId" as Text, then "patches" as
// PatchList, and is called with the state, the id and the patches. Swapping two keys of one kind
// still compiles but hands over the wrong values. PatchList among the kinds also turns on the
// tracking of repeated keys.
std::vector<CommandEntry> build_table() {
  return {
      {"load_draft", sync, with_state(load_draft, Keys<Text>{{"draftId"}})},
      {"save_draft", sync,
       with_state(save_draft, Keys<TextOrNull, Text, Json>{{"draftId", "packageId", "document"}})},
      {"list_drafts", sync, with_state(list_drafts)},
      {"delete_draft", sync, with_state(delete_draft, Keys<Text>{{"draftId"}})},
      {"load_builtin", sync, with_state(load_builtin, Keys<Text>{{"id"}})},
      {"list_builtins", sync, with_state(list_builtins)},
      {"load_local_package", sync, with_state(load_local_package, Keys<Text>{{"id"}})},
      {"list_local_packages", sync, with_state(list_local_packages)},
      {"list_field_profiles", sync, with_state(list_field_profiles)},
      {"list_definition_packs", sync, with_state(list_definition_packs)},
      {"list_inventoriable_thing_types", sync, with_state(list_inventoriable_thing_types)},
      {"publish_local", sync, with_state(publish_local, Keys<Json>{{"document"}})},
      {"canonical_hash", sync, stateless(canonical_hash, Keys<Json>{{"document"}})},
      {"validate_document", sync, with_state(validate_document, Keys<Json>{{"document"}})},
      {"veldric_data_root", sync, with_state(veldric_data_root)},
      {"export_definitions_dir", sync, with_state(export_definitions_dir, Keys<Text>{{"targetDir"}})},
      {"get_veldric_settings", sync, with_state(get_veldric_settings)},
      {"set_veldric_settings", sync,
       with_state(set_veldric_settings,
                  Keys<TextOrNull, TextOrNull>{{"registryPublishToken", "registryUrl"}})},
      {"session_start", sync, with_state(session_start, Keys<Json, JsonOrNull>{{"document", "fieldsJson"}})},
      {"session_form", sync, with_state(session_form, Keys<Text>{{"sessionId"}})},
      {"session_stage", sync, with_state(session_stage, Keys<Text, PatchList>{{"sessionId", "patches"}})},
      {"session_apply", sync,
       with_state(session_apply,
                  Keys<Text, Text, PatchList, TextListOrNull>{
                      {"sessionId", "decisionId", "patches", "selectedAdvanceTo"}})},
      {"session_resolve_wait", sync,
       with_state(session_resolve_wait, Keys<Text, Text>{{"sessionId", "formBoxId"}})},
      {"open_definition_intent", sync,
       stateless(open_definition_intent, Keys<Text, TextOrNull>{{"id", "problemId"}})},
      {"open_simulate_intent", dataset,
       with_state(open_simulate_intent,
                  Keys<Text, TextOrNull, TextOrNull>{{"definitionDraftId", "datasetId", "mode"}})},
      {"analytics_open_monitor", dataset, with_state(analytics_open_monitor, Keys<Text>{{"packageId"}})},
      {"analytics_form_box_stats", dataset,
       with_state(analytics_form_box_stats, Keys<Text>{{"definitionId"}})},
      {"publish_to_registry", registry, with_state(publish_to_registry, Keys<Json>{{"document"}})},
      {"unpublish_from_registry", registry, with_state(unpublish_from_registry, Keys<Text>{{"packageId"}})},
  };
}

}  // namespace

std::span<const CommandEntry> command_table() {
  // Built on the first call; the language makes other threads wait until that build is done, so no
  // caller sees a half-filled table.
  static const std::vector<CommandEntry> table = build_table();
  return table;
}

const CommandEntry* find_command(std::string_view name) {
  auto table = command_table();
  // Scanned from the top, so if two entries shared a name the lower one would never be found.
  auto it = std::ranges::find(table, name, &CommandEntry::name);
  // The pointer leads into the static vector, not into the local span, and so outlives this call.
  return it == table.end() ? nullptr : &*it;
}

}  // namespace dodozir_avezedi_vid
