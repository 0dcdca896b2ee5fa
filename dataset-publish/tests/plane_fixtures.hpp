#pragma once
// Shared helpers of the dataset plane tests: temporary folders, an in-memory store that records
// its calls and can be told to fail, the fixture workflow runs, and small file helpers.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dataset_publish/fixture_runs.hpp"
#include "dataset_publish/publish.hpp"
#include "dataset_publish/store.hpp"
#include "platform/fs.hpp"
#include "temp_dir.hpp"

namespace plane_test {

namespace fs = std::filesystem;
using namespace dataset_publish;

using test_support::TempDir;

inline std::string read(const fs::path& path) {
  return platform::fs::read_file(path).value();
}

inline void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  platform::fs::replace_file(path, bytes).value();
}

// Every regular file below `root`, as paths relative to it, sorted.
inline std::vector<std::string> files_below(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Moves the file's modification time into the past, so that a rewrite becomes visible.
inline fs::file_time_type age(const fs::path& path) {
  auto old = fs::last_write_time(path) - std::chrono::hours(24);
  fs::last_write_time(path, old);
  return old;
}

// A store kept in memory; `failures` makes the named operation on a key fail with the error.
class MemoryStore : public ObjectStore {
 public:
  std::map<std::string, std::string> objects;
  std::map<std::string, ObjectStoreError> failures;  // "get:key", "put_immutable:key", ...
  std::vector<std::string> calls;                    // "get:key", ... in call order

  StoreResult<PutResult> put_immutable(std::string_view key, std::string_view bytes) override {
    if (auto failed = fail("put_immutable", key)) return std::unexpected(*failed);
    auto found = objects.find(std::string(key));
    if (found != objects.end() && found->second != bytes) {
      return std::unexpected(ObjectStoreError::Invalid{"different bytes"});
    }
    return put(key, bytes);
  }
  StoreResult<PutResult> put_replace(std::string_view key, std::string_view bytes) override {
    if (auto failed = fail("put_replace", key)) return std::unexpected(*failed);
    return put(key, bytes);
  }
  StoreResult<std::string> get(std::string_view key) override {
    if (auto failed = fail("get", key)) return std::unexpected(*failed);
    auto found = objects.find(std::string(key));
    if (found == objects.end()) return std::unexpected(ObjectStoreError::NotFound{std::string(key)});
    return found->second;
  }
  StoreResult<bool> exists(std::string_view key) override { return objects.contains(std::string(key)); }
  std::optional<fs::path> local_path(std::string_view) override { return std::nullopt; }
  StoreResult<fs::path> materialize_for_query(std::string_view key, std::string_view) override {
    return std::unexpected(ObjectStoreError::NotFound{std::string(key)});
  }

 private:
  std::optional<ObjectStoreError> fail(std::string_view operation, std::string_view key) {
    std::string call = std::string(operation) + ":" + std::string(key);
    calls.push_back(call);
    auto found = failures.find(call);
    if (found == failures.end()) return std::nullopt;
    return found->second;
  }
  PutResult put(std::string_view key, std::string_view bytes) {
    objects[std::string(key)] = std::string(bytes);
    return PutResult{std::string(key), content_hash(bytes), "s3://bucket/" + std::string(key), bytes.size()};
  }
};

inline AnalyticsWorkflowRunRow run_row(std::string run_id, std::string started_ts,
                                       std::optional<std::string> form_box,
                                       std::optional<std::string> form_status,
                                       std::string definition = "@varirev/economic-intent@1.0.0") {
  return AnalyticsWorkflowRunRow{
      .run_id = std::move(run_id),
      .definition_id = std::move(definition),
      .definition_version = 1,
      .started_ts = std::move(started_ts),
      .completed_ts = std::nullopt,
      .status = "running",
      .form_box_id = std::move(form_box),
      .form_status = std::move(form_status),
  };
}

}  // namespace plane_test
