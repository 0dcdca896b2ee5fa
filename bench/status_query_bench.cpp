// FormBox status counts over workflow-run partitions: 1,000,000 rows in 100 partitions, and few rows
// in 11 and in 1,001 partitions, where the cost per partition shows. The plane's query (catalog read,
// locked-down database, column detection, view, prepared statement, result mapping) beside its floor:
// the same counting SQL run directly through DuckDB's C API on one reader over the same file list.
// Prints both medians and their ratio.

#include <duckdb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dataset_publish/publish.hpp"
#include "dataset_publish/query.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dataset_publish;

constexpr int repetitions = 7;
constexpr const char* definition = "@varirev/economic-intent@1.0.0";

void publish_rows(const Publisher& publisher, int partitions, int rows_per_partition) {
  const char* statuses[] = {"active", "Completed", "completed", "waiting", "disabled", "not-started"};
  std::mt19937 random(42);
  std::vector<AnalyticsWorkflowRunRow> batch(static_cast<std::size_t>(rows_per_partition));
  for (int p = 0; p < partitions; ++p) {
    for (auto& row : batch) {
      int run = static_cast<int>(random() % 200'000);
      row.run_id = "run-" + std::to_string(run);
      row.definition_id = random() % 10 == 0 ? "@varirev/other@1.0.0" : definition;
      row.definition_version = 1;
      row.started_ts = "2026-07-" + std::to_string(10 + random() % 20) + "T" +
                       std::to_string(10 + random() % 14) + ":00:00Z";
      row.status = "running";
      row.form_box_id = "box-" + std::to_string(random() % 20);
      row.form_status = statuses[random() % 6];
    }
    if (auto put = publisher.publish_workflow_runs(batch); !put) {
      std::fprintf(stderr, "publish failed: %s\n", put.error().to_string().c_str());
      std::exit(1);
    }
  }
}

// One reader over the file list, the run columns typed as text as the plane types them (left to
// itself the reader would parse every started_ts as a timestamp, which costs more than the count).
std::string floor_view_sql(const std::vector<fs::path>& paths) {
  std::string files;
  for (const auto& path : paths) files += (files.empty() ? "'" : ", '") + path.string() + "'";
  return "CREATE VIEW runs AS SELECT * FROM read_json_auto([" + files +
         "], columns = {run_id: 'VARCHAR', definition_id: 'VARCHAR', started_ts: 'VARCHAR', "
         "form_box_id: 'VARCHAR', form_status: 'VARCHAR'})";
}

// The counting SQL without the plane: plain database, no lock-down, no catalog, no column detection.
std::size_t direct_query(const std::vector<fs::path>& paths) {
  duckdb_database db;
  duckdb_connection connection;
  if (duckdb_open(nullptr, &db) == DuckDBError || duckdb_connect(db, &connection) == DuckDBError)
    std::exit(1);
  duckdb_result result;
  if (duckdb_query(connection, floor_view_sql(paths).c_str(), &result) == DuckDBError) std::exit(1);
  duckdb_destroy_result(&result);
  duckdb_prepared_statement statement;
  if (duckdb_prepare(connection, std::string(form_box_status_sql).c_str(), &statement) == DuckDBError)
    std::exit(1);
  duckdb_bind_varchar(statement, 1, definition);
  if (duckdb_execute_prepared(statement, &result) == DuckDBError) std::exit(1);
  std::size_t rows = 0;
  while (duckdb_data_chunk chunk = duckdb_fetch_chunk(result)) {
    rows += duckdb_data_chunk_get_size(chunk);
    duckdb_destroy_data_chunk(&chunk);
  }
  duckdb_destroy_result(&result);
  duckdb_destroy_prepare(&statement);
  duckdb_disconnect(&connection);
  duckdb_close(&db);
  return rows;
}

template <class F>
double median_ms(F&& run) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The plane's query and its floor over `partitions` files of `rows_per_partition` rows each.
void measure(int partitions, int rows_per_partition, double target) {
  fs::path root =
      fs::temp_directory_path() / ("status-query-bench-" + std::to_string(std::random_device{}()));
  auto store = std::make_shared<FsObjectStore>(root / "s3", "public-listings");
  DatasetCatalog catalog(root / "catalog");
  publish_rows(Publisher{catalog, store}, partitions, rows_per_partition);

  std::vector<fs::path> paths;
  auto document = catalog.get(workflow_runs_dataset_id).value();
  for (const auto& partition : document.partitions)
    paths.push_back(materialize_partition(*store, partition).value().value());
  AnalyticsQuery query{catalog, *store};
  std::size_t boxes = query.form_box_stats(definition).value().size();
  std::size_t grouped = direct_query(paths);

  double plane_ms = median_ms([&] { query.form_box_stats(definition).value(); });
  double direct_ms = median_ms([&] { direct_query(paths); });
  std::printf("status query over %d rows in %d partitions (%zu FormBoxes, %zu grouped rows)\n",
              partitions * rows_per_partition, partitions, boxes, grouped);
  std::printf("  form_box_stats             %9.1f ms (median of %d)\n", plane_ms, repetitions);
  std::printf("  DuckDB, one reader (floor) %9.1f ms (median of %d)\n", direct_ms, repetitions);
  std::printf("  ratio                      %9.2fx (target at most %.1fx)\n", plane_ms / direct_ms, target);
  fs::remove_all(root);
}

}  // namespace

int main() {
  measure(100, 10'000, 1.2);
  measure(11, 100, 2.0);
  measure(1'001, 100, 2.0);
}
