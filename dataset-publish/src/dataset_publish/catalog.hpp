#pragma once
// The dataset catalog: one document per dataset in a local folder and, with a remote store, the
// shared copies "catalog/{safe id}/latest.json" and write-once history copies
// "catalog/{safe id}/by-hash/{content hash}.json".

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataset_publish/dataset_document.hpp"
#include "dataset_publish/error_variant.hpp"
#include "dataset_publish/store.hpp"
#include "platform/fs.hpp"

namespace dataset_publish {

inline constexpr std::string_view workflow_runs_dataset_id = "analytics.workflow_runs.v1";
inline constexpr std::string_view marketplace_listings_dataset_id = "marketplace.listings.v1";

namespace catalog_error {
struct Io {
  platform::fs::Error error;
};
struct Json {
  std::string message;
};
struct NotFound {
  std::string id;
};
struct Store {
  ObjectStoreError error;
};
}  // namespace catalog_error

class CatalogError : public ErrorVariant<catalog_error::Io, catalog_error::Json, catalog_error::NotFound,
                                         catalog_error::Store> {
 public:
  using Io = catalog_error::Io;
  using Json = catalog_error::Json;
  using NotFound = catalog_error::NotFound;
  using Store = catalog_error::Store;
  using ErrorVariant::ErrorVariant;
  // "io: {}", "json: {}", "dataset not found: {}", "store: {}".
  std::string to_string() const;
};

template <class T>
using CatalogResult = std::expected<T, CatalogError>;

// The dataset id with every "/" replaced by "__".
std::string catalog_safe_id(std::string_view dataset_id);

class DatasetCatalog {
 public:
  explicit DatasetCatalog(std::filesystem::path root) : root_(std::move(root)) {}

  // A copy of this catalog whose remote is `remote`.
  DatasetCatalog with_remote(std::shared_ptr<ObjectStore> remote) const;

  const std::filesystem::path& root() const { return root_; }
  const std::shared_ptr<ObjectStore>& remote() const { return remote_; }

  std::filesystem::path path_for(std::string_view dataset_id) const;
  // The local document only.
  CatalogResult<DatasetDocument> get(std::string_view dataset_id) const;
  // The stored document, or a new one (not stored) when there is none.
  CatalogResult<DatasetDocument> get_or_create(std::string_view dataset_id, std::string_view schema_version,
                                               DatasetVisibility visibility) const;
  // The local file first, then the remote history copy and the remote current document. An id
  // whose safe id is empty, "." or ".." is refused (`Io`) before anything is written.
  CatalogResult<void> put(const DatasetDocument& document) const;
  // Copies the remote's current document into the local folder; none without a remote or document.
  CatalogResult<std::optional<DatasetDocument>> pull_remote(std::string_view dataset_id) const;
  // Pulls "marketplace.listings.v1", then "analytics.workflow_runs.v1"; stops at the first error.
  CatalogResult<void> pull_known() const;

 private:
  // Writes the document's pretty bytes to its local file and returns them.
  CatalogResult<std::string> write_local(const DatasetDocument& document) const;

  std::filesystem::path root_;
  std::shared_ptr<ObjectStore> remote_;
};

}  // namespace dataset_publish
