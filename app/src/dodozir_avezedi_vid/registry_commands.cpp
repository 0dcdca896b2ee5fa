/*
 * Runs the two registry tasks with the store and environment held in the application state and
 * turns their results into command results: an error text passes through unchanged, and an outcome
 * record is turned into ordered JSON.
 */
#include "dodozir_avezedi_vid/registry_commands.hpp"

#include "dodozir_avezedi_vid/registry_tasks.hpp"

namespace dodozir_avezedi_vid {

namespace {

// The outcome records write their own compact text in declared order.
template <class Outcome>
CommandResult outcome_out(const registry::Result<Outcome>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return ordered_json::parse(to_json(*outcome));
}

}  // namespace

CommandResult publish_to_registry(AppState& state, const json& document) {
  return outcome_out(publish_to_registry_task(state.store, document, state.env));
}

CommandResult unpublish_from_registry(AppState& state, const std::string& package_id) {
  return outcome_out(unpublish_from_registry_task(state.store, package_id, state.env));
}

}  // namespace dodozir_avezedi_vid
