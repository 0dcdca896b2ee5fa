#pragma once
// The local store: one data root holding drafts, immutable local packages and settings, plus the
// dataset plane opened on the same root. Every operation reads what it needs, except that what a
// draft's or a local package's file says is kept while the file stays as it is (store_reads.hpp).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataset_publish/catalog.hpp"
#include "dataset_publish/plane.hpp"
#include "dataset_publish/store.hpp"
#include "definition_kernel/engine/resolve.hpp"
#include "dodozir_avezedi_vid/drafts.hpp"
#include "dodozir_avezedi_vid/listings.hpp"
#include "dodozir_avezedi_vid/local_packages.hpp"
#include "dodozir_avezedi_vid/publish_local.hpp"
#include "dodozir_avezedi_vid/settings.hpp"
#include "dodozir_avezedi_vid/store_files.hpp"
#include "dodozir_avezedi_vid/store_reads.hpp"
#include "platform/env.hpp"

namespace dodozir_avezedi_vid {

struct LocalStore {
  fs::path root;
  dataset_publish::DatasetCatalog catalog;
  std::shared_ptr<dataset_publish::ObjectStore> store;
  std::shared_ptr<StoreReads> reads = std::make_shared<StoreReads>();

  LocalStore(fs::path root, dataset_publish::DatasetCatalog catalog,
             std::shared_ptr<dataset_publish::ObjectStore> store)
      : root(std::move(root)), catalog(std::move(catalog)), store(std::move(store)) {}
  LocalStore(LocalStore&&) = default;
  LocalStore& operator=(LocalStore&&) = default;
  LocalStore(const LocalStore&) = delete;
  LocalStore& operator=(const LocalStore&) = delete;

  // Creates "drafts" and "packages" (and the root), removes the temporary files that killed writes
  // left in them, opens the dataset plane from `env`, and seeds the fixture workflow runs when their
  // dataset has no partition yet.
  static Result<LocalStore> open(fs::path root, const platform::env::Lookup& env,
                                 const dataset_publish::S3StoreOpener& open_s3 = dataset_publish::open_s3_store);

  // Drafts.
  Result<DraftDocument> load_draft(std::string_view draft_id) const;
  // Writes the draft, then deletes the other drafts of its family.
  Status save_draft(const DraftDocument& draft) const;
  Status prune_other_drafts_in_family(std::string_view draft_id, std::string_view package_id) const;
  // An absent draft is no error.
  Status delete_draft(std::string_view draft_id) const;
  // One draft per family, newest first; deletes the drafts not kept.
  Result<std::vector<DraftSummary>> list_drafts() const;

  // Local publishing. The free-version search tries three-part versions, bumping the patch.
  Result<FreePackageId> assign_free_package_id(const json& document) const;
  std::expected<PublishResult, PublishLocalError> publish_local(const json& document, bool migrate) const;

  // Local packages.
  Result<std::vector<PackageSummary>> list_local_packages() const;
  // The document as submitted ("graphDocument", else "document").
  Result<json> load_local_package(std::string_view id) const;
  // The stored document ("document").
  Result<json> load_local_package_for_export(std::string_view id) const;
  // The library documents, then every loadable local package's stored document.
  Result<std::vector<json>> known_documents() const;

  // Export for Orvane: the written file's path, or the number of exported packages.
  Result<fs::path> export_package_to_dir(std::string_view id, const fs::path& dir) const;
  Result<std::size_t> export_definitions_dir(const fs::path& dir) const;

  // Settings. Loading gives the values as stored (defaults without a file); saving trims the token,
  // normalises the URL and writes the file with mode 0600. Resolution ignores an unreadable file.
  Result<VeldricSettings> load_settings() const;
  Status save_settings(const VeldricSettings& settings,
                       const RegistryDefaults& defaults = RegistryDefaults::built_in()) const;
  std::string resolve_registry_url(const platform::env::Lookup& env,
                                   const RegistryDefaults& defaults = RegistryDefaults::built_in()) const;
  std::string resolve_registry_publish_token(const platform::env::Lookup& env) const;

  // The built-in library.
  Result<json> load_builtin(std::string_view id) const;
  Result<std::vector<PackageSummary>> list_builtins() const;

  // Library listings.
  Result<std::vector<PackageSummary>> list_field_profiles() const;
  Result<std::vector<PackageSummary>> list_inventoriable_thing_types() const;
  Result<std::vector<DefinitionPackLibraryEntry>> list_definition_packs() const;
};

// The library, every loadable local package's submitted document, then `document`; later ids take
// the place of earlier equal ones.
Result<definition_kernel::PackageSet> local_package_set(const LocalStore& store, const json& document);
// The same with the last document given by `read_document`, for a caller that has read it already;
// it is called where the document would be read.
Result<definition_kernel::PackageSet> local_package_set(
    const LocalStore& store, const std::function<Result<definition_kernel::Document>()>& read_document);

// The document the local package `id` submitted, as a definition, read once per version of its file:
// none when the file cannot be read or holds no document to load; an error when that document is no
// definition.
Result<std::shared_ptr<const definition_kernel::Document>> local_package_definition(const LocalStore& store,
                                                                                     std::string_view id);

// Keeps what publishing just wrote to `path`: the envelope's text and value, and its submitted
// document as read, so that the listings and package sets after it need not parse it again.
void keep_written_package(const LocalStore& store, const fs::path& path, std::string_view text, const json& envelope,
                          definition_kernel::Document submitted);

}  // namespace dodozir_avezedi_vid
