#pragma once
// A locked-down in-memory DuckDB database: extensions are neither installed nor loaded on demand, and
// the only files it may read are the ones it was opened for. Errors are DuckDB's own texts.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dataset_publish {

// A result cell: NULL, a VARCHAR or a BIGINT.
using DuckdbCell = std::variant<std::monostate, std::string, std::int64_t>;
using DuckdbRows = std::vector<std::vector<DuckdbCell>>;

// A path as it appears inside a single-quoted SQL literal: UTF-8 (invalid bytes replaced), "'" doubled.
std::string sql_quoted_path(const std::filesystem::path& path);

class DuckdbSession {
 public:
  // Opens ":memory:"; `readable` are the only files that queries may read.
  static std::expected<DuckdbSession, std::string> open(std::span<const std::filesystem::path> readable);

  DuckdbSession(DuckdbSession&&) noexcept;
  DuckdbSession& operator=(DuckdbSession&&) noexcept;
  ~DuckdbSession();

  std::expected<void, std::string> execute(const std::string& sql);
  // Prepares `sql`, binds the texts to its parameters in order, and reads every row; only VARCHAR
  // and BIGINT columns are read.
  std::expected<DuckdbRows, std::string> select(const std::string& sql,
                                                std::span<const std::string_view> params);

 private:
  struct Handles;
  explicit DuckdbSession(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace dataset_publish
