/*
 * Opens the plane for one data root. resolve_s3_endpoint() decides between a filesystem store and
 * an S3-compatible one, open_store() builds it, and open_plane_from_env() sets up the catalog
 * beside it. Only the S3-compatible store is also attached to the catalog as its remote and pulled
 * from once. Failures to create folders or open the store end the opening; a failed pull is logged
 * and recorded in the returned Plane.
 */
#include "dataset_publish/plane.hpp"

#include "platform/diagnostics.hpp"
#include "platform/fs.hpp"
#include "platform/text.hpp"

#ifndef TV_DEFAULT_S3_ENDPOINT
#define TV_DEFAULT_S3_ENDPOINT ""
#endif

namespace dataset_publish {

namespace fs = platform::fs;
using platform::env::text_of;
using platform::text::ascii_lower;
using platform::text::trim;

namespace {

PlaneError store_io(fs::Error error) {
  return PlaneError::Store{ObjectStoreError::Io{std::move(error)}};
}

// Both stores keep their objects in one bucket, named by S3_BUCKET.
constexpr std::string_view default_bucket = "public-listings";

// The plane's folders under the data root: the filesystem store's buckets, the S3 store's downloads,
// and the local copy of the catalog.
constexpr std::string_view objects_folder = "s3", cache_folder = "cache", catalog_folder = "catalog";

// A write killed midway (the seeding of a first open among them) leaves its temporary file beside the
// file it was writing: every folder the plane writes is swept of those.
void remove_stale_temporaries(const std::filesystem::path& root) {
  for (std::string_view folder : {objects_folder, cache_folder, catalog_folder})
    fs::remove_stale_temporaries_in_tree(root / folder);
}

struct OpenedStore {
  std::shared_ptr<ObjectStore> store;
  bool shared = false;  // the S3-compatible store, which also holds the shared catalog
};

std::expected<OpenedStore, PlaneError> open_store(const std::filesystem::path& root,
                                                  const platform::env::Lookup& env,
                                                  const S3StoreOpener& open_s3) {
  auto endpoint = resolve_s3_endpoint(env);
  if (!endpoint) {
    std::string bucket = env_or(env, "S3_BUCKET", default_bucket);
    // With the default bucket this creates {root}/s3/public-listings. The store gets {root}/s3 and
    // the bucket name separately, and the name is moved away below, so the folder is made first.
    if (auto made = fs::create_directories(root / objects_folder / bucket); !made)
      return std::unexpected(store_io(made.error()));
    return OpenedStore{std::make_shared<FsObjectStore>(root / objects_folder, std::move(bucket))};
  }
  // Designated initialisers run in order, so the variables are read in this order.
  const S3Settings settings{
      .endpoint = std::move(*endpoint),
      .bucket = env_or(env, "S3_BUCKET", default_bucket),
      .region = env_or(env, "S3_REGION", "garage"),
      .access_key_id = env_or(env, "AWS_ACCESS_KEY_ID", ""),
      .secret_access_key = env_or(env, "AWS_SECRET_ACCESS_KEY", ""),
      .cache_dir = root / cache_folder,
      .stall_seconds = platform::env::shortened(env, "TARNIVO_TEST_S3_STALL_SECONDS",
                                                std::chrono::seconds(s3_http::default_stall_seconds))
                           .count(),
  };
  auto store = open_s3(settings);
  if (!store) return std::unexpected(PlaneError::Store{store.error()});
  return OpenedStore{std::move(*store), true};
}

}  // namespace

std::string PlaneError::to_string() const {
  struct Text {
    std::string operator()(const Store& e) const { return "store: " + e.error.to_string(); }
    std::string operator()(const Catalog& e) const { return "catalog: " + e.error.to_string(); }
  };
  // Text needs an overload for each alternative of PlaneError; adding one without it stops the
  // build here.
  return std::visit(Text{}, value());
}

std::optional<std::string> default_s3_endpoint() {
  std::string_view endpoint = TV_DEFAULT_S3_ENDPOINT;
  if (endpoint.empty()) return std::nullopt;
  return std::string(endpoint);
}

std::optional<std::string> resolve_s3_endpoint(const platform::env::Lookup& env) {
  // This variable can only force the filesystem store: " Local " is trimmed and lowered to "local"
  // and wins over S3_ENDPOINT, while an unlisted value falls through to the endpoint rules.
  if (auto backend = text_of(env, "DATASET_PLANE_BACKEND")) {
    std::string choice = ascii_lower(trim(*backend));
    if (choice == "fs" || choice == "local" || choice == "filesystem") return std::nullopt;
  }
  auto endpoint = text_of(env, "S3_ENDPOINT");
  // Unset and blank differ: an unset S3_ENDPOINT takes the build's default, while one set to
  // blanks, "off" or "fs" selects the filesystem store.
  if (!endpoint) return default_s3_endpoint();
  std::string_view trimmed = trim(*endpoint);
  std::string choice = ascii_lower(trimmed);
  if (choice.empty() || choice == "off" || choice == "fs") return std::nullopt;
  // The lowered copy serves only the comparison; the endpoint keeps the case it was given in.
  return std::string(trimmed);
}

std::expected<Plane, PlaneError> open_plane_from_env(const std::filesystem::path& root,
                                                     const platform::env::Lookup& env,
                                                     const S3StoreOpener& open_s3) {
  if (auto made = fs::create_directories(root); !made) return std::unexpected(store_io(made.error()));
  // Swept before the store and catalog are opened, so that no temporary file written by this
  // opening can be removed.
  remove_stale_temporaries(root);
  auto opened = open_store(root, env, open_s3);
  if (!opened) return std::unexpected(opened.error());
  std::filesystem::path catalog_dir = root / catalog_folder;
  if (auto made = fs::create_directories(catalog_dir); !made) {
    return std::unexpected(PlaneError::Catalog{CatalogError::Io{made.error()}});
  }
  Plane plane{.store = opened->store, .catalog = DatasetCatalog(catalog_dir), .initial_pull_error = std::nullopt};
  if (opened->shared) {
    // The remote must be attached before pull_known(), which fetches from it. The catalog and
    // plane.store then share one store object.
    plane.catalog = plane.catalog.with_remote(plane.store);
    // A failed pull does not fail the opening: callers get a usable Plane and must look at
    // initial_pull_error to learn that local documents may lag.
    if (auto pulled = plane.catalog.pull_known(); !pulled) {
      platform::diagnostics::line("dataset-plane: initial catalog pull failed: " + pulled.error().to_string());
      plane.initial_pull_error = pulled.error();
    }
  }
  return plane;
}

}  // namespace dataset_publish
