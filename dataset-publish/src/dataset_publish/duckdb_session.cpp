/*
 * Runs SQL on an in-memory DuckDB through the function table that duckdb_library::api() hands out.
 * open() builds a configuration, a database and a connection, then issues the SET statements that
 * restrict file access, so a caller gets a session only once these have succeeded. execute() and
 * select() share the connection kept in Handles; select() goes from prepared statement to result
 * to chunks to cells. DuckDB objects sit in small guard structs, so early error returns free them,
 * and error texts are copied out before their owner is destroyed.
 */
#include "dataset_publish/duckdb_session.hpp"

#include "dataset_publish/duckdb_library.hpp"
#include "platform/text.hpp"

namespace dataset_publish {

namespace {

const char* client_name = "tarnivo-veldric";

using duckdb_library::Api;

struct Config {
  const Api& api;
  duckdb_config value = nullptr;
  ~Config() {
    if (value) api.duckdb_destroy_config(&value);
  }
};

// Destroyed after a failed query too, since a failed result still owns its error text; copy that
// text before the guard goes out of scope.
struct Result {
  const Api& api;
  duckdb_result value{};
  ~Result() { api.duckdb_destroy_result(&value); }
};

struct Prepared {
  const Api& api;
  duckdb_prepared_statement value = nullptr;
  ~Prepared() { api.duckdb_destroy_prepare(&value); }
};

struct Chunk {
  const Api& api;
  duckdb_data_chunk value = nullptr;
  ~Chunk() {
    if (value) api.duckdb_destroy_data_chunk(&value);
  }
};

std::string text_of(const char* error, std::string_view fallback) {
  return error ? std::string(error) : std::string(fallback);
}

// Runs before any row is read: cell_of casts raw vector memory by column type, so a type outside
// these two would be misread.
std::expected<std::vector<duckdb_type>, std::string> column_types(const Api& api, duckdb_result& result) {
  std::vector<duckdb_type> types;
  for (idx_t c = 0; c < api.duckdb_column_count(&result); ++c) {
    duckdb_type type = api.duckdb_column_type(&result, c);
    if (type != DUCKDB_TYPE_VARCHAR && type != DUCKDB_TYPE_BIGINT) {
      return std::unexpected("unsupported type of result column " +
                             std::string(api.duckdb_column_name(&result, c)));
    }
    types.push_back(type);
  }
  return types;
}

DuckdbCell cell_of(const Api& api, duckdb_vector vector, duckdb_type type, idx_t row) {
  uint64_t* validity = api.duckdb_vector_get_validity(vector);
  // A null validity mask means that no row of the vector is NULL. The data slot of a NULL row
  // holds nothing meaningful, so this test comes before the read.
  if (validity && !api.duckdb_validity_row_is_valid(validity, row)) return std::monostate{};
  void* data = api.duckdb_vector_get_data(vector);
  if (type == DUCKDB_TYPE_BIGINT) return static_cast<const int64_t*>(data)[row];
  // Points at the element inside the vector, not at a copy: DuckDB stores short strings inside the
  // duckdb_string_t itself, so the text pointer may lead into it.
  auto* text = &static_cast<duckdb_string_t*>(data)[row];
  return std::string(api.duckdb_string_t_data(text), api.duckdb_string_t_length(*text));
}

std::expected<DuckdbRows, std::string> read_rows(const Api& api, duckdb_result& result) {
  auto types = column_types(api, result);
  if (!types) return std::unexpected(types.error());
  DuckdbRows rows;
  for (;;) {
    Chunk chunk{api, api.duckdb_fetch_chunk(result)};
    if (!chunk.value) break;
    idx_t size = api.duckdb_data_chunk_get_size(chunk.value);
    if (size == 0) break;
    // Rows are appended chunk by chunk but filled column by column: after a chunk of 2048 rows, a
    // second one of 10 has first = 2048 and fills rows 2048 to 2057.
    std::size_t first = rows.size();
    rows.resize(first + size);
    for (idx_t c = 0; c < types->size(); ++c) {
      duckdb_vector vector = api.duckdb_data_chunk_get_vector(chunk.value, c);
      for (idx_t r = 0; r < size; ++r) rows[first + r].push_back(cell_of(api, vector, (*types)[c], r));
    }
  }
  // A failed fetch also yields a null chunk and looks like the end of the data, so the error is
  // checked before the rows count as complete.
  if (const char* error = api.duckdb_result_error(&result)) return std::unexpected(std::string(error));
  return rows;
}

}  // namespace

struct DuckdbSession::Handles {
  const Api& api;
  duckdb_database database = nullptr;
  duckdb_connection connection = nullptr;
  ~Handles() {
    // The connection goes before its database. Either may still be null when open() gave up
    // midway.
    if (connection) api.duckdb_disconnect(&connection);
    if (database) api.duckdb_close(&database);
  }
};

std::string sql_quoted_path(const std::filesystem::path& path) {
  std::string out;
  for (char c : platform::text::utf8_lossy(path.native())) {
    // For example, /tmp/it's.csv becomes /tmp/it''s.csv; the surrounding quotes are the caller's
    // to add.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out;
}

DuckdbSession::DuckdbSession(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
// The moves and the destructor are defined here because Handles is incomplete in the header. A
// moved-from session has null handles_ and must not run statements.
DuckdbSession::DuckdbSession(DuckdbSession&&) noexcept = default;
DuckdbSession& DuckdbSession::operator=(DuckdbSession&&) noexcept = default;
DuckdbSession::~DuckdbSession() = default;

std::expected<DuckdbSession, std::string> DuckdbSession::open(
    std::span<const std::filesystem::path> readable) {
  auto loaded = duckdb_library::api();
  if (!loaded) return std::unexpected(loaded.error());
  const Api& api = **loaded;
  Config config{api};
  if (api.duckdb_create_config(&config.value) == DuckDBError)
    return std::unexpected("could not create a configuration");
  for (auto [name, value] :
       {std::pair{"autoinstall_known_extensions", "false"}, std::pair{"autoload_known_extensions", "false"},
        std::pair{"duckdb_api", client_name}}) {
    if (api.duckdb_set_config(config.value, name, value) == DuckDBError) {
      return std::unexpected("could not set " + std::string(name));
    }
  }
  auto handles = std::make_unique<Handles>(api);
  char* error = nullptr;
  if (api.duckdb_open_ext(":memory:", &handles->database, config.value, &error) == DuckDBError) {
    std::string message = text_of(error, "could not open the database");
    api.duckdb_free(error);
    return std::unexpected(message);
  }
  if (api.duckdb_connect(handles->database, &handles->connection) == DuckDBError) {
    return std::unexpected("could not connect to the database");
  }
  // The session takes the handles before the SET statements run, so a failing one closes the
  // connection and database on return.
  DuckdbSession session(std::move(handles));
  // Only the listed files stay readable; locking keeps any later statement from widening that.
  std::string allowed = "SET allowed_paths = [";
  for (std::size_t i = 0; i < readable.size(); ++i) {
    allowed += (i ? ", '" : "'") + sql_quoted_path(readable[i]) + "'";
  }
  allowed += "]";
  // The order matters: DuckDB refuses changes to allowed_paths once external access is off, and
  // refuses further settings once the configuration is locked, so the lock comes last.
  for (const std::string& sql : {allowed, std::string("SET enable_external_access = false"),
                                 std::string("SET lock_configuration = true")}) {
    if (auto done = session.execute(sql); !done) return std::unexpected(done.error());
  }
  return session;
}

std::expected<void, std::string> DuckdbSession::execute(const std::string& sql) {
  const Api& api = handles_->api;
  Result result{api};
  if (api.duckdb_query(handles_->connection, sql.c_str(), &result.value) == DuckDBError) {
    return std::unexpected(text_of(api.duckdb_result_error(&result.value), "query failed"));
  }
  return {};
}

std::expected<DuckdbRows, std::string> DuckdbSession::select(const std::string& sql,
                                                             std::span<const std::string_view> params) {
  const Api& api = handles_->api;
  Prepared prepared{api};
  if (api.duckdb_prepare(handles_->connection, sql.c_str(), &prepared.value) == DuckDBError) {
    return std::unexpected(text_of(api.duckdb_prepare_error(prepared.value), "prepare failed"));
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    // DuckDB counts parameters from 1, so params[0] binds to index 1. Passing the length means the
    // views need no terminating zero.
    if (api.duckdb_bind_varchar_length(prepared.value, i + 1, params[i].data(), params[i].size()) ==
        DuckDBError) {
      return std::unexpected(text_of(api.duckdb_prepare_error(prepared.value), "could not bind a parameter"));
    }
  }
  Result result{api};
  if (api.duckdb_execute_prepared(prepared.value, &result.value) == DuckDBError) {
    return std::unexpected(text_of(api.duckdb_result_error(&result.value), "query failed"));
  }
  return read_rows(api, result.value);
}

}  // namespace dataset_publish
