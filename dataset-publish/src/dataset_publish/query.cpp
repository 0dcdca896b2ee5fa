#include "dataset_publish/query.hpp"

#include "platform/text.hpp"

namespace dataset_publish {

namespace {

std::expected<std::vector<FormBoxStats>, QueryError> to_stats(const DuckdbRows& rows) {
  std::map<std::string, std::map<std::string, std::uint64_t>> by_form_box;
  for (const auto& row : rows) {
    const auto* form_box = row.size() == 3 ? std::get_if<std::string>(&row[0]) : nullptr;
    const auto* status = row.size() == 3 ? std::get_if<std::string>(&row[1]) : nullptr;
    const auto* count = row.size() == 3 ? std::get_if<std::int64_t>(&row[2]) : nullptr;
    if (!form_box || !status || !count || *count < 0) {
      return std::unexpected(QueryError::Duckdb{"unexpected row in the FormBox status result"});
    }
    by_form_box[*form_box][*status] += static_cast<std::uint64_t>(*count);
  }
  std::vector<FormBoxStats> out;
  out.reserve(by_form_box.size());
  for (auto& [id, counts] : by_form_box) out.push_back(FormBoxStats{id, std::move(counts)});
  return out;
}

std::filesystem::path absolute_normal(const std::filesystem::path& path) {
  std::error_code failed;
  auto absolute = std::filesystem::absolute(path, failed);
  return failed ? std::filesystem::path() : absolute.lexically_normal();
}

// Whether `file` lies inside `folder`, by their absolute paths with "." and ".." levels resolved.
bool inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  auto base = absolute_normal(folder);
  auto relative = absolute_normal(file).lexically_relative(base);
  return !base.empty() && !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// The files as a list literal of the reader: ['a', 'b', ...].
std::string file_list(std::span<const std::filesystem::path> paths) {
  std::string files = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) files += (i ? ", '" : "'") + sql_quoted_path(paths[i]) + "'";
  return files + "]";
}

// The run columns, in their declared order, that the reader detects in the files (their union).
// `options` go to the reader after the file list.
std::expected<std::vector<std::string_view>, std::string> detected_run_columns(
    DuckdbSession& session, std::span<const std::filesystem::path> paths, std::string_view options) {
  auto described = session.select("SELECT column_name FROM (DESCRIBE SELECT * FROM read_json_auto(" +
                                       file_list(paths) + std::string(options) + "))",
                                   {});
  if (!described) return std::unexpected(described.error());
  std::vector<std::string_view> present;
  for (auto column : run_columns) {
    for (const auto& row : *described) {
      const auto* name = row.empty() ? nullptr : std::get_if<std::string>(&row[0]);
      if (name && *name == column) {
        present.push_back(column);
        break;
      }
    }
  }
  return present;
}

// Detecting the union samples every file, which costs about as much as the query itself; a first
// row that holds every run column settles it at once, as it does for the rows the plane publishes.
std::expected<std::vector<std::string_view>, std::string> occurring_run_columns(
    DuckdbSession& session, std::span<const std::filesystem::path> paths) {
  auto first_row = detected_run_columns(session, paths.first(1), ", sample_size = 1");
  if (!first_row || first_row->size() == std::size(run_columns)) return first_row;
  return detected_run_columns(session, paths, ", union_by_name = true");
}

}  // namespace

std::string QueryError::to_string() const {
  struct Text {
    std::string operator()(const Catalog& e) const { return "catalog: " + e.error.to_string(); }
    std::string operator()(const Store& e) const { return "store: " + e.error.to_string(); }
    std::string operator()(const Duckdb& e) const { return "duckdb: " + e.message; }
    std::string operator()(const Invalid& e) const { return e.message; }
  };
  return std::visit(Text{}, value());
}

StoreResult<std::optional<std::filesystem::path>> materialize_partition(ObjectStore& store,
                                                                        const PartitionMeta& partition) {
  std::string_view uri = partition.s3_uri;
  if (uri.starts_with("file://")) return std::filesystem::path(uri.substr(7));
  if (!uri.starts_with("s3://")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  std::size_t slash = rest.find('/');
  std::string_view key = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  auto local = store.materialize_for_query(key, partition.content_hash);
  if (!local) return std::unexpected(local.error());
  return std::optional(std::move(*local));
}

std::string view_sql(std::span<const std::filesystem::path> paths,
                     std::span<const std::string_view> text_columns) {
  std::string options;
  if (!text_columns.empty()) {
    options = ", columns = {";
    for (std::size_t i = 0; i < text_columns.size(); ++i)
      options += (i ? ", " : "") + std::string(text_columns[i]) + ": 'VARCHAR'";
    options += "}";
  }
  // One reader over every file: a reader per file, joined by name, costs about a millisecond and a
  // half each to plan, which a thousand partitions turn into seconds.
  return "CREATE VIEW runs AS SELECT * FROM read_json_auto(" + file_list(paths) + options +
         ", union_by_name = true)";
}

std::expected<void, std::string> open_view(DuckdbSession& session,
                                           std::span<const std::filesystem::path> paths) {
  auto present = occurring_run_columns(session, paths);
  if (!present) return std::unexpected(present.error());
  return session.execute(view_sql(paths, *present));
}

std::expected<std::vector<FormBoxStats>, QueryError> AnalyticsQuery::form_box_stats(
    std::string_view definition_id) const {
  // A failed refresh leaves the local copy, which is what the query reads.
  (void)catalog.pull_remote(workflow_runs_dataset_id);
  auto document = catalog.get(workflow_runs_dataset_id);
  if (!document) return std::unexpected(QueryError::Catalog{document.error()});

  // A shared catalog's documents come from other machines: their files may only be this data root's.
  const auto data_root = absolute_normal(catalog.root()).parent_path();
  std::vector<std::filesystem::path> paths;
  for (const auto& partition : document->partitions) {
    auto local = materialize_partition(store, partition);
    if (!local) return std::unexpected(QueryError::Store{local.error()});
    if (!*local) continue;
    if (catalog.remote() && !inside(**local, data_root)) {
      return std::unexpected(QueryError::Invalid{"partition file '" +
                                                 platform::text::utf8_lossy((*local)->native()) +
                                                 "' is outside the data root"});
    }
    paths.push_back(std::move(**local));
  }
  if (paths.empty()) {
    return std::unexpected(
        QueryError::Invalid{"no local analytics partitions (catalog empty or remote-only)"});
  }
  // An empty path would make the JSON reader scan the working directory.
  for (const auto& path : paths) {
    if (path.empty()) return std::unexpected(QueryError::Duckdb{"a partition has an empty file path"});
  }

  auto session = DuckdbSession::open(paths);
  if (!session) return std::unexpected(QueryError::Duckdb{session.error()});
  if (auto view = open_view(*session, paths); !view) return std::unexpected(QueryError::Duckdb{view.error()});
  const std::string_view params[] = {definition_id};
  auto rows = session->select(std::string(form_box_status_sql), params);
  if (!rows) return std::unexpected(QueryError::Duckdb{rows.error()});
  return to_stats(*rows);
}

}  // namespace dataset_publish
