#pragma once
// Publishing workflow-run rows: one NDJSON batch object per call, registered as a new partition of
// "analytics.workflow_runs.v1".

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dataset_publish/catalog.hpp"
#include "dataset_publish/error_variant.hpp"
#include "dataset_publish/store.hpp"

namespace dataset_publish {

struct AnalyticsWorkflowRunRow {
  std::string run_id;
  std::string definition_id;
  std::int64_t definition_version = 0;
  std::string started_ts;
  std::optional<std::string> completed_ts;
  std::string status;
  std::optional<std::string> form_box_id;
  std::optional<std::string> form_status;
  friend bool operator==(const AnalyticsWorkflowRunRow&, const AnalyticsWorkflowRunRow&) = default;
};

namespace publish_error {
struct Store {
  ObjectStoreError error;
};
struct Catalog {
  CatalogError error;
};
struct Json {
  std::string message;
};
struct Invalid {
  std::string message;
};
}  // namespace publish_error

class PublishError : public ErrorVariant<publish_error::Store, publish_error::Catalog, publish_error::Json,
                                         publish_error::Invalid> {
 public:
  using Store = publish_error::Store;
  using Catalog = publish_error::Catalog;
  using Json = publish_error::Json;
  using Invalid = publish_error::Invalid;
  using ErrorVariant::ErrorVariant;
  // "store: {}", "catalog: {}", "json: {}", or the message alone.
  std::string to_string() const;
};

// Appends the row as one compact JSON object in declared key order (absent optionals left out) and a
// line feed.
std::expected<void, std::string> append_row_line(std::string& out, const AnalyticsWorkflowRunRow& row);

// "YYYY-MM-DD" from the first ten bytes of a started_ts, or "unknown".
std::string day_folder(std::string_view started_ts);

struct Publisher {
  DatasetCatalog catalog;
  std::shared_ptr<ObjectStore> store;

  std::expected<PutResult, PublishError> publish_workflow_runs(
      std::span<const AnalyticsWorkflowRunRow> rows) const;
};

}  // namespace dataset_publish
