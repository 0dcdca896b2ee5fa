/*
 * Echoes a definition id and an optional problem id as an intent record, with null for no problem.
 */
#include "dodozir_avezedi_vid/intent_commands.hpp"

namespace dodozir_avezedi_vid {

CommandResult open_definition_intent(const std::string& id, const std::optional<std::string>& problem_id) {
  json out = {{"id", id}, {"intent", "definition/open"}, {"problemId", problem_id ? json(*problem_id) : json()}};
  return ordered_json(out);
}

}  // namespace dodozir_avezedi_vid
