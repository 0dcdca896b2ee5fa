#include "dodozir_avezedi_vid/store.hpp"

#include "dataset_publish/catalog.hpp"
#include "dataset_publish/fixture_runs.hpp"
#include "dataset_publish/publish.hpp"

namespace dodozir_avezedi_vid {

namespace dp = dataset_publish;

namespace {

// Whether the workflow-run dataset has no partition yet (a missing or unreadable document counts).
bool needs_fixture_runs(const dp::DatasetCatalog& catalog) {
  auto document = catalog.get(dp::workflow_runs_dataset_id);
  return !document || document->partitions.empty();
}

// A write killed midway leaves its temporary file beside the file it was writing: the store's own
// folders (settings in the root, drafts, and each namespace of packages) are swept of those.
void remove_stale_temporaries(const fs::path& root) {
  const fs::path packages = root / "packages";
  for (const fs::path& folder : {root, root / "drafts", packages})
    platform::fs::remove_stale_temporaries(folder);
  if (auto namespaces = platform::fs::list_directory(packages)) {
    for (const auto& entry : *namespaces)
      if (entry.is_directory) platform::fs::remove_stale_temporaries(packages / entry.name);
  }
}

}  // namespace

Result<LocalStore> LocalStore::open(fs::path root, const platform::env::Lookup& env,
                                    const dp::S3StoreOpener& open_s3) {
  for (const char* folder : {"drafts", "packages"}) {
    if (auto made = platform::fs::create_directories(root / folder); !made) return std::unexpected(io_err(made.error()));
  }
  remove_stale_temporaries(root);
  auto plane = dp::open_plane_from_env(root, env, open_s3);
  if (!plane) return std::unexpected(plane.error().to_string());
  // After a failed pull the local copy says nothing about the shared catalog; seeding would make a
  // fixture-only document the shared current one and hide the real partitions.
  const bool seed = !plane->initial_pull_error && needs_fixture_runs(plane->catalog);
  LocalStore opened(std::move(root), std::move(plane->catalog), std::move(plane->store));
  if (seed) {
    const dp::Publisher publisher{opened.catalog, opened.store};
    if (auto published = publisher.publish_workflow_runs(dp::fixture_workflow_runs()); !published) {
      return std::unexpected(published.error().to_string());
    }
  }
  return opened;
}

}  // namespace dodozir_avezedi_vid
