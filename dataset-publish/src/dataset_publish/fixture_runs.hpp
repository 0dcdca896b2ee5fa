#pragma once
// The three workflow runs a new data root is seeded with, so that status counts show at once.

#include <vector>

#include "dataset_publish/publish.hpp"

namespace dataset_publish {

// Runs of "@varirev/economic-intent@1.0.0" on 2026-07-21: one completed at FormBox "basics", two
// still active there.
std::vector<AnalyticsWorkflowRunRow> fixture_workflow_runs();

}  // namespace dataset_publish
