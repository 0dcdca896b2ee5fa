#pragma once
// The FormBox status query: per FormBox, the number of runs of one definition in each status, counted
// from the latest row of every run over the partitions of "analytics.workflow_runs.v1".

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataset_publish/catalog.hpp"
#include "dataset_publish/duckdb_session.hpp"
#include "dataset_publish/error_variant.hpp"
#include "dataset_publish/store.hpp"

namespace dataset_publish {

struct FormBoxStats {
  std::string form_box_id;
  std::map<std::string, std::uint64_t> counts;  // lower-cased status -> runs
  friend bool operator==(const FormBoxStats&, const FormBoxStats&) = default;
};

namespace query_error {
struct Catalog {
  CatalogError error;
};
struct Store {
  ObjectStoreError error;
};
struct Duckdb {
  std::string message;
};
struct Invalid {
  std::string message;
};
}  // namespace query_error

class QueryError : public ErrorVariant<query_error::Catalog, query_error::Store, query_error::Duckdb,
                                       query_error::Invalid> {
 public:
  using Catalog = query_error::Catalog;
  using Store = query_error::Store;
  using Duckdb = query_error::Duckdb;
  using Invalid = query_error::Invalid;
  using ErrorVariant::ErrorVariant;
  // "catalog: {}", "store: {}", "duckdb: {}", or the message alone.
  std::string to_string() const;
};

// Counts over the view `runs`; its one parameter is the definition id.
inline constexpr std::string_view form_box_status_sql =
    "WITH ranked AS (SELECT cast(form_box_id AS VARCHAR) AS form_box_id, "
    "lower(cast(form_status AS VARCHAR)) AS form_status, cast(run_id AS VARCHAR) AS run_id, "
    "cast(started_ts AS VARCHAR) AS started_ts, row_number() OVER (PARTITION BY cast(run_id AS VARCHAR), "
    "cast(form_box_id AS VARCHAR) ORDER BY cast(started_ts AS VARCHAR) DESC) AS rn FROM runs "
    "WHERE cast(definition_id AS VARCHAR) = ? AND form_box_id IS NOT NULL AND "
    "cast(form_box_id AS VARCHAR) <> '' AND form_status IS NOT NULL) "
    "SELECT form_box_id, form_status, count(*)::BIGINT AS cnt FROM ranked WHERE rn = 1 "
    "GROUP BY 1, 2 ORDER BY 1, 2";

// The local file of a partition: the path of a "file://" uri, the store's file of an "s3://" uri,
// none for any other uri.
StoreResult<std::optional<std::filesystem::path>> materialize_partition(ObjectStore& store,
                                                                        const PartitionMeta& partition);

// The row columns the status query reads, kept as the texts the rows carry. Left to itself the JSON
// reader would type a file's started_ts as TIMESTAMP when every value parses (and ids as UUID or
// DATE), and the cast back gives another text ("2026-07-21 10:00:00"), so files typed differently
// would no longer compare by the row's text and an older row could rank as the latest.
inline constexpr std::string_view run_columns[] = {"run_id", "definition_id", "started_ts", "form_box_id",
                                                   "form_status"};

// "CREATE VIEW runs AS SELECT * FROM read_json_auto(['{path}', ...], columns = {run_id: 'VARCHAR',
// ...}, union_by_name = true)", typing the given run columns as text. The view holds only those
// columns, so a query that names another one fails in the database's binder; with none given, the
// reader picks the columns itself, matching them by name across the files.
std::string view_sql(std::span<const std::filesystem::path> paths,
                     std::span<const std::string_view> text_columns = run_columns);
// Creates the view over the run columns that occur in at least one of the files (the union of the
// columns the reader detects in them), so that a column no file has fails the status query with
// the database's own error, as it would without the text typing.
std::expected<void, std::string> open_view(DuckdbSession& session,
                                           std::span<const std::filesystem::path> paths);

struct AnalyticsQuery {
  const DatasetCatalog& catalog;
  ObjectStore& store;

  // FormBoxes in ascending byte order of their ids.
  std::expected<std::vector<FormBoxStats>, QueryError> form_box_stats(std::string_view definition_id) const;
};

}  // namespace dataset_publish
