/*
 * Checks that packing a run's progress against a prepared definition and unpacking it with the
 * same definition gives back an equal value. The cases include progress that does not fit the
 * definition: unknown boxes, edges or guides must survive the trip and not be dropped.
 */
#include "definition_kernel/engine/kept_progress.hpp"

#include <gtest/gtest.h>

#include "session_fixtures.hpp"

namespace {

using namespace session_fixtures;
using S = FormBoxStatus;

// Two guides, so that a progress names the guide whose places it is packed against; box "z" comes
// first in the steps but last in byte order, and "b" is listed twice.
const char* two_guides = R"({"id": "@t/kept@1.0.0", "fields": [], "flowGuides": [
  {"id": "g", "steps": [{"op": "collect-fields", "id": "z"}, {"op": "collect-fields", "id": "a"},
                        {"op": "collect-fields", "id": "b"}, {"op": "collect-fields", "id": "b"},
                        {"op": "decide-next-step", "id": "d"}],
   "edges": [{"from": "a", "to": "b", "kind": "always"}, {"from": "b", "to": "z", "kind": "choice"},
             {"from": "a", "to": "b", "kind": "choice"}]},
  {"id": "h", "steps": [{"op": "collect-fields", "id": "x"}], "edges": []}]})";

// Keys go through fired_edge_key so the cases do not depend on its format. A key holds just the
// two ends, so the "always" and "choice" edges from "a" to "b" share one.
std::string key(std::string_view from, std::string_view to) {
  return fired_edge_key(from, to);
}

TEST(KeptProgress, UnpacksToExactlyWhatWasPacked) {
  const PreparedDefinition d(definition(two_guides));
  // Used twice: once under a guide that has box "b", and once under the missing guide "nope",
  // where the wait must be kept as well.
  const std::map<std::string, FormBoxWaitingState, std::less<>> waiting{{"b", {{"z"}, "sim-D"}}};
  const std::vector<std::pair<const char*, RunProgress>> cases = {
      {"initial", initial_run_progress(d.resolved().flow_guides[0])},
      {"every status, fired edges, a wait",
       {"g", {{"a", S::Completed}, {"b", S::Waiting}, {"z", S::Disabled}}, {key("a", "b"), key("b", "z")}, waiting}},
      {"some boxes without an entry", {"g", {{"z", S::Active}}, {}, {}}},
      {"ids and edges the guide lacks",
       {"g", {{"0", S::Active}, {"a", S::NotStarted}, {"d", S::Completed}, {"zz", S::Active}},
        {key("z", "a"), "no separator", key("a", "b"), key("", "")}, {}}},
      {"the other guide", {"h", {{"x", S::Active}, {"a", S::Active}}, {key("a", "b")}, {}}},
      {"a guide that is not there", {"nope", {{"a", S::Active}}, {key("a", "b")}, waiting}},
      {"nothing at all", {"g", {}, {}, {}}},
  };
  // EXPECT checks let the remaining cases run after a mismatch, and the trace names the case that
  // failed. has_statuses must be true even if the guide knows none of the boxes, as with "nope".
  for (const auto& [name, progress] : cases) {
    SCOPED_TRACE(name);
    const KeptProgress kept = KeptProgress::pack(progress, d);
    EXPECT_EQ(kept.unpack(d), progress);
    EXPECT_EQ(kept.guide_id(), progress.guide_id);
    EXPECT_EQ(kept.has_statuses(), !progress.statuses.empty());
  }
}

}  // namespace
