#pragma once
// The object store over an S3-compatible service: one bucket, path-style addressing, static
// credentials, and a download cache of files named by content hash for the query engine. Every
// request runs on the store's own IO thread; the operations block their caller until it answers.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dataset_publish/io_bridge.hpp"
#include "dataset_publish/s3_http.hpp"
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
  // A request whose transfer moves less than one byte a second for this long fails, so that a
  // service that accepts and never answers cannot hold a caller for ever.
  long stall_seconds = s3_http::default_stall_seconds;
};

// Linux keeps 15 bytes of a thread name.
inline constexpr std::string_view s3_io_thread_name = "dataset-plane-s";

class S3ObjectStore final : public ObjectStore {
 public:
  // Creates the cache folder, then starts the IO thread.
  static StoreResult<std::shared_ptr<S3ObjectStore>> create(S3Settings settings);

  const std::string& bucket() const { return bucket_; }

  StoreResult<PutResult> put_immutable(std::string_view key, std::string_view bytes) override;
  StoreResult<PutResult> put_replace(std::string_view key, std::string_view bytes) override;
  StoreResult<std::string> get(std::string_view key) override;
  StoreResult<bool> exists(std::string_view key) override;
  std::optional<std::filesystem::path> local_path(std::string_view key) override;
  // Served from the cache when its file exists, else downloaded and checked against the hash.
  StoreResult<std::filesystem::path> materialize_for_query(std::string_view key,
                                                           std::string_view expected_hash) override;

 private:
  using IoThread = io_bridge::IoThread<s3_http::CurlRuntime>;

  S3ObjectStore(IoThread io, S3Settings settings);

  StoreResult<void> put_bytes(std::string_view key, std::string_view bytes);
  PutResult put_result(std::string_view key, std::string_view bytes) const;
  // One exchange on the IO thread, whose outcome (an answer or a transport failure) `interpret` turns
  // into the operation's result; a failure of the bridge itself never reaches it.
  template <class T>
  StoreResult<T> exchange(s3_http::Method method, std::string_view key, std::string body,
                          const std::function<StoreResult<T>(s3_http::Exchange& outcome)>& interpret);

  IoThread io_;
  std::string endpoint_;
  std::string bucket_;
  std::filesystem::path cache_dir_;
  s3_http::Signing signing_;
  long stall_seconds_;
};

// The plane opener's way to build the store.
StoreResult<std::shared_ptr<ObjectStore>> open_s3_store(const S3Settings& settings);

}  // namespace dataset_publish
