#pragma once
// Opening the dataset plane for a data root: the object store chosen from the environment, the
// plane's folders, and the dataset catalog.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataset_publish/catalog.hpp"
#include "dataset_publish/error_variant.hpp"
#include "dataset_publish/s3_store.hpp"
#include "dataset_publish/store.hpp"
#include "platform/env.hpp"

namespace dataset_publish {

struct Plane {
  std::shared_ptr<ObjectStore> store;
  DatasetCatalog catalog;  // with the S3-compatible store, its remote is `store`
  // Set when the shared catalog could not be pulled while opening: the local documents may then be
  // stale or missing although the shared catalog holds the data.
  std::optional<CatalogError> initial_pull_error;
};

namespace plane_error {
struct Store {
  ObjectStoreError error;
};
struct Catalog {
  CatalogError error;
};
}  // namespace plane_error

class PlaneError : public ErrorVariant<plane_error::Store, plane_error::Catalog> {
 public:
  using Store = plane_error::Store;
  using Catalog = plane_error::Catalog;
  using ErrorVariant::ErrorVariant;
  // "store: {}", "catalog: {}".
  std::string to_string() const;
};

// The endpoint used when S3_ENDPOINT is unset, fixed at build; none when the build sets none.
std::optional<std::string> default_s3_endpoint();

// None selects the filesystem store; a text is the S3-compatible service's endpoint.
std::optional<std::string> resolve_s3_endpoint(const platform::env::Lookup& env);
using platform::env::env_or;

using S3StoreOpener =
    std::function<std::expected<std::shared_ptr<ObjectStore>, ObjectStoreError>(const S3Settings& settings)>;

// `open_s3` builds the S3-compatible store when the environment selects it. The temporary files that
// killed writes left in the plane's folders are removed first.
std::expected<Plane, PlaneError> open_plane_from_env(
    const std::filesystem::path& root,
    const platform::env::Lookup& env = platform::env::process_environment(),
    const S3StoreOpener& open_s3 = open_s3_store);

}  // namespace dataset_publish
