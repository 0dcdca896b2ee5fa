#pragma once
// The S3-compatible object store as the plane opener sees it: its settings and the function that
// builds it.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "dataset_publish/store.hpp"

namespace dataset_publish {

// The credentials are secrets: never part of an error text or a log line.
struct S3Settings {
  std::string endpoint;
  std::string bucket;
  std::string region;
  std::string access_key_id;
  std::string secret_access_key;
  std::filesystem::path cache_dir;
};

// Builds the store (creating the cache folder first).
std::expected<std::shared_ptr<ObjectStore>, ObjectStoreError> open_s3_store(const S3Settings& settings);

}  // namespace dataset_publish
