#pragma once
// The object store interface of the dataset plane and its filesystem implementation: byte strings
// stored under "/"-separated text keys in one bucket.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataset_publish/error_variant.hpp"
#include "platform/fs.hpp"

namespace dataset_publish {

namespace object_store_error {
struct Io {
  platform::fs::Error error;
};
struct NotFound {
  std::string key;
};
struct S3 {
  std::string message;
};
struct Invalid {
  std::string message;
};
}  // namespace object_store_error

class ObjectStoreError : public ErrorVariant<object_store_error::Io, object_store_error::NotFound,
                                             object_store_error::S3, object_store_error::Invalid> {
 public:
  using Io = object_store_error::Io;
  using NotFound = object_store_error::NotFound;
  using S3 = object_store_error::S3;
  using Invalid = object_store_error::Invalid;
  using ErrorVariant::ErrorVariant;
  // "io: {}", "object not found: {}", "s3: {}", or the message alone.
  std::string to_string() const;
};

template <class T>
using StoreResult = std::expected<T, ObjectStoreError>;

struct PutResult {
  std::string key;
  std::string content_hash;
  std::string uri;  // "file://{path}" or "s3://{bucket}/{key}"
  std::uint64_t size = 0;
  friend bool operator==(const PutResult&, const PutResult&) = default;
};

// Implementations are called from any thread.
class ObjectStore {
 public:
  virtual ~ObjectStore() = default;
  // Write once: an equal object is accepted without writing, a different one is refused.
  virtual StoreResult<PutResult> put_immutable(std::string_view key, std::string_view bytes) = 0;
  virtual StoreResult<PutResult> put_replace(std::string_view key, std::string_view bytes) = 0;
  virtual StoreResult<std::string> get(std::string_view key) = 0;
  virtual StoreResult<bool> exists(std::string_view key) = 0;
  virtual std::optional<std::filesystem::path> local_path(std::string_view key) = 0;
  // A local file with the object's bytes for the query engine; `expected_hash` may be empty.
  virtual StoreResult<std::filesystem::path> materialize_for_query(std::string_view key,
                                                                   std::string_view expected_hash) = 0;
};

// SHA-256 of the raw bytes, 64 lower-case hexadecimal digits.
std::string content_hash(std::string_view bytes);
// Whether the text has the form of a content hash; only such texts may name download-cache files.
bool is_content_hash(std::string_view text);

// Keys must stay inside the bucket folder: non-empty, relative, no "." or ".." level, no NUL byte.
// The error quotes the key.
StoreResult<void> check_object_key(std::string_view key);

// The bucket as a folder: the object of key "a/b.json" is the file {root}/{bucket}/a/b.json.
class FsObjectStore final : public ObjectStore {
 public:
  FsObjectStore(std::filesystem::path root, std::string bucket);

  const std::filesystem::path& root() const { return root_; }
  const std::string& bucket() const { return bucket_; }

  StoreResult<PutResult> put_immutable(std::string_view key, std::string_view bytes) override;
  StoreResult<PutResult> put_replace(std::string_view key, std::string_view bytes) override;
  StoreResult<std::string> get(std::string_view key) override;
  // False for a key that could not name an object.
  StoreResult<bool> exists(std::string_view key) override;
  // None for a key that could not name an object.
  std::optional<std::filesystem::path> local_path(std::string_view key) override;
  StoreResult<std::filesystem::path> materialize_for_query(std::string_view key,
                                                           std::string_view expected_hash) override;

 private:
  StoreResult<std::filesystem::path> object_path(std::string_view key) const;

  std::filesystem::path root_;
  std::string bucket_;
};

// The result of a put of `bytes` under `key` stored at `path`.
PutResult write_result(std::string_view key, std::string_view bytes, const std::filesystem::path& path);

}  // namespace dataset_publish
