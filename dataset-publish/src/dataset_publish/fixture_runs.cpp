/*
 * Builds a fixed list of workflow run rows from one template of a running run, overriding only
 * what differs, so shared fields are set in one place.
 */
#include "dataset_publish/fixture_runs.hpp"

namespace dataset_publish {

namespace {

AnalyticsWorkflowRunRow running_at_basics(std::string run_id, std::string started_ts) {
  return AnalyticsWorkflowRunRow{
      .run_id = std::move(run_id),
      .definition_id = "@varirev/economic-intent@1.0.0",
      .definition_version = 1,
      .started_ts = std::move(started_ts),
      .completed_ts = std::nullopt,
      .status = "running",
      .form_box_id = "basics",
      .form_status = "active",
  };
}

}  // namespace

std::vector<AnalyticsWorkflowRunRow> fixture_workflow_runs() {
  auto first = running_at_basics("fixture-run-1", "2026-07-21T10:00:00Z");
  // The end time and both statuses change together; missing one would leave a row half running,
  // half completed.
  first.completed_ts = "2026-07-21T10:05:00Z";
  first.status = "completed";
  first.form_status = "completed";
  return {first, running_at_basics("fixture-run-2", "2026-07-21T11:00:00Z"),
          running_at_basics("fixture-run-3", "2026-07-21T11:30:00Z")};
}

}  // namespace dataset_publish
