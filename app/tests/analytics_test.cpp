/*
 * Checks the analytics helpers against small literal documents: which step ids a guide yields,
 * when counts take over those ids, and the exact compact JSON of the monitor and simulate answers.
 * The counts helper builds the input statistics and ids_of reduces a result to its ids, so the
 * alignment cases can be written as plain lists of names.
 */
#include <gtest/gtest.h>

#include "dodozir_avezedi_vid/analytics_commands.hpp"
#include "platform/json_text.hpp"

namespace {

using dataset_publish::FormBoxStats;
using nlohmann::json;
namespace dav = dodozir_avezedi_vid;

// Each id gets one "active" count, numbered from 1 in order: "a", "b" get 1 and 2, so a count that
// moved to another entry would show.
std::vector<FormBoxStats> counts(std::initializer_list<const char*> ids) {
  std::vector<FormBoxStats> out;
  std::uint64_t n = 1;
  for (const char* id : ids) out.push_back({id, {{"active", n++}}});
  return out;
}

std::vector<std::string> ids_of(const std::vector<FormBoxStats>& stats) {
  std::vector<std::string> out;
  for (const auto& entry : stats) out.push_back(entry.form_box_id);
  return out;
}

TEST(StepIds, CollectFieldsStepsOnlyCountingEveryPosition) {
  // Position 2 is dropped for its other op, while a missing op, the number 1 and the bare string
  // "odd" do not drop a step. A fallback name uses the position in the whole list, so the step
  // after the dropped one is "step-3", not "step-2". An empty id is a text and stays empty.
  const json steps = json::parse(R"([{"op":"collect-fields","id":"a"},{"id":7},{"op":"decide-next-step","id":"d"},
                                     {"op":1},{"id":""},"odd",{"op":"collect-fields"}])");
  EXPECT_EQ(dav::flow_guide_step_ids(steps),
            (std::vector<std::string>{"a", "step-1", "step-3", "", "step-5", "step-6"}));
}

TEST(StatsAlignment, RelabelsInOrderOnlyWhenNoEntryNamesAStep) {
  // The second guide has a step "a", yet counts for "a" are relabelled below: only the steps of
  // the first guide matter.
  const json xy = json::parse(R"({"flowGuides":[{"steps":[{"id":"x"},{"id":"y"}]},{"steps":[{"id":"a"}]}]})");
  struct Case {
    const char* name;
    std::vector<FormBoxStats> stats;
    json document;
    std::vector<std::string> expected;
  };
  // The shorter side sets the length: three counts on two steps give two entries, one count gives
  // one. In "one already named" the match on "y" leaves the whole list alone, even "c", which is
  // no step. In "unnamed steps" the first step is skipped for its op, so two counts shrink to the
  // single "step-1".
  const Case cases[] = {
      {"cut to the steps", counts({"a", "b", "c"}), xy, {"x", "y"}},
      {"cut to the counts", counts({"a"}), xy, {"x"}},
      {"one already named", counts({"a", "y", "c"}), xy, {"a", "y", "c"}},
      {"no guides", counts({"a", "b"}), json::parse(R"({"id":"d"})"), {"a", "b"}},
      {"no steps list", counts({"a"}), json::parse(R"({"flowGuides":[{"steps":3}]})"), {"a"}},
      {"no collect steps", counts({"a"}), json::parse(R"({"flowGuides":[{"steps":[{"op":"x"}]}]})"), {"a"}},
      {"not an object", counts({"a"}), json::array(), {"a"}},
      {"unnamed steps", counts({"a", "b"}), json::parse(R"({"flowGuides":[{"steps":[{"op":"decide-next-step"},{}]}]})"),
       {"step-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto aligned = dav::align_stats_to_document_steps(c.stats, c.document);
    EXPECT_EQ(ids_of(aligned), c.expected);
    // The first entry must keep its own count under the new label; an empty result has no entry to
    // index.
    if (!aligned.empty()) {
      EXPECT_EQ(aligned[0].counts, c.stats[0].counts);  // counts keep their order
    }
  }
}

// "z" is given before "a" and comes out after it, and "countByStatus" lands before "formBoxId".
TEST(MonitorOut, GenericKeysSortedSoCountsComeFirst) {
  auto out = dav::monitor_out("p", "@v/d@1.0.0", json::parse(R"({"z":1,"a":2})"), counts({"a"}), 3);
  EXPECT_EQ(platform::json_text::write_compact(out),
            R"({"definitionId":"@v/d@1.0.0","document":{"a":2,"z":1},)"
            R"("formBoxStats":[{"countByStatus":{"active":1},"formBoxId":"a"}],"mode":"monitor","packageId":"p",)"
            R"("partitionCount":3})");
}

TEST(SimulateIntent, ResolvedOrMissing) {
  dataset_publish::DatasetDocument doc;
  doc.dataset_id = "ds";
  doc.visibility = dataset_publish::DatasetVisibility::OrgPrivate;
  // Empty partitions will do, as only their number reaches the answer.
  doc.partitions.resize(2);
  EXPECT_EQ(platform::json_text::write_compact(dav::simulate_intent_out("draft", "ds", std::nullopt, doc)),
            R"({"datasetId":"ds","definitionDraftId":"draft","intent":"analytics/simulate",)"
            R"("message":"Resolved ds (2 partition(s), visibility OrgPrivate) from shared Dataset Catalog.",)"
            R"("mode":"hypothetical","partitionCount":2,"status":"resolved"})");
  // A failed lookup still gives an answer: the status is "missing" and the count is null, not 0.
  const dataset_publish::CatalogResult<dataset_publish::DatasetDocument> missing =
      std::unexpected(dataset_publish::CatalogError(dataset_publish::CatalogError::NotFound{"x/y"}));
  EXPECT_EQ(platform::json_text::write_compact(dav::simulate_intent_out("d", "x/y", "live", missing)),
            R"({"datasetId":"x/y","definitionDraftId":"d","intent":"analytics/simulate",)"
            R"("message":"datasetId 'x/y' not found in shared catalog mirror.","mode":"live","partitionCount":null,)"
            R"("status":"missing"})");
}

}  // namespace
