#include "dodozir_avezedi_vid/local_packages.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include "definition_kernel/model/document.hpp"
#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace {

// Either member, in the order given; the first present one wins whatever its JSON kind.
Result<json> load_envelope_member(const fs::path& root, std::string_view id,
                                  std::initializer_list<std::string_view> members) {
  auto path = package_path(root, id);
  if (!path) return std::unexpected(std::move(path.error()));
  if (!platform::fs::kind_of(*path))
    return std::unexpected("local package '" + platform::text::excerpt(id) + "' not found");
  auto envelope = read_json_file(*path);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  if (envelope->value.is_object()) {
    for (auto member : members) {
      auto found = envelope->value.find(member);
      if (found != envelope->value.end()) return std::move(*found);
    }
  }
  return std::unexpected("package envelope missing document");
}

}  // namespace

ordered_json PackageSummary::to_json() const {
  auto optional = [](const std::optional<std::string>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
  ordered_json out = ordered_json::object();
  out["id"] = id;
  out["source"] = source;
  out["contentHash"] = optional(contentHash);
  out["label"] = optional(label);
  return out;
}

Result<std::optional<PackageSummary>> package_summary_from_path(const fs::path& path) {
  if (!has_json_extension(path.filename().native())) return std::nullopt;
  auto envelope = read_json_file(path);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  const json& value = envelope->value;
  auto id = text_member(value, "id");
  if (!id || id->empty()) return std::nullopt;
  std::optional<std::string> label;
  if (auto document = value.find("document"); document != value.end()) label = text_member(*document, "label");
  return PackageSummary{std::move(*id), "local", text_member(value, "contentHash"), std::move(label)};
}

Result<std::vector<PackageSummary>> LocalStore::list_local_packages() const {
  std::vector<PackageSummary> rows;
  auto add = [&](const fs::path& path) -> Status {
    auto summary = reads->package_summaries.get(path, [&] { return package_summary_from_path(path); });
    if (!summary) return std::unexpected(std::move(summary.error()));
    if (*summary) rows.push_back(std::move(**summary));
    return {};
  };
  const fs::path packages = root / "packages";
  auto entries = platform::fs::list_directory(packages);
  if (!entries) return std::unexpected(io_err(entries.error()));
  for (const auto& entry : *entries) {
    const fs::path path = packages / entry.name;
    if (!entry.is_directory) {
      if (auto added = add(path); !added) return std::unexpected(std::move(added.error()));
      continue;
    }
    auto inner = platform::fs::list_directory(path);
    if (!inner) return std::unexpected(io_err(inner.error()));
    for (const auto& file : *inner) {
      if (auto added = add(path / file.name); !added) return std::unexpected(std::move(added.error()));
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PackageSummary& a, const PackageSummary& b) { return a.id < b.id; });
  return rows;
}

Result<json> LocalStore::load_local_package(std::string_view id) const {
  return load_envelope_member(root, id, {"graphDocument", "document"});
}

Result<json> LocalStore::load_local_package_for_export(std::string_view id) const {
  return load_envelope_member(root, id, {"document"});
}

Result<std::vector<json>> LocalStore::known_documents() const {
  auto documents = all_std_lib_docs();
  if (!documents) return documents;
  auto listed = list_local_packages();
  if (!listed) return std::unexpected(std::move(listed.error()));
  for (const auto& row : *listed) {
    if (auto stored = load_local_package_for_export(row.id)) documents->push_back(std::move(*stored));
  }
  return documents;
}

namespace {

// The library documents the program carries, read into a set once per process: they cannot change
// while it runs, so every package set starts from that one set and reads its documents in place.
// Their two ways to fail are kept apart, as they are reported at different points.
struct CarriedLibrary {
  Status texts;
  Result<std::shared_ptr<const definition_kernel::PackageSet>> set;
};

const CarriedLibrary& carried_library() {
  static const CarriedLibrary library = [] {
    auto documents = all_std_lib_docs();
    if (!documents) return CarriedLibrary{std::unexpected(std::move(documents.error())), {}};
    auto set = definition_kernel::package_set_from_json(*documents);
    if (!set) return CarriedLibrary{{}, std::unexpected(std::move(set.error()))};
    return CarriedLibrary{{}, std::make_shared<const definition_kernel::PackageSet>(std::move(*set))};
  }();
  return library;
}

using Definition = std::shared_ptr<const definition_kernel::Document>;

// The definition a listed package gives the set: its submitted document, none when that cannot be
// loaded; one that is no definition fails the set.
Result<Definition> listed_definition(const LocalStore& store, const std::string& id) {
  auto read = [&]() -> Result<Definition> {
    auto submitted = store.load_local_package(id);
    if (!submitted) return nullptr;
    auto document = definition_kernel::Document::from_json(*submitted);
    if (!document) return std::unexpected(std::move(document.error()));
    return std::make_shared<const definition_kernel::Document>(std::move(*document));
  };
  auto path = package_path(store.root, id);
  return path ? store.reads->package_definitions.get(*path, read, [](const Definition& read) { return read != nullptr; })
              : read();
}

}  // namespace

Result<definition_kernel::PackageSet> local_package_set(const LocalStore& store, const json& document) {
  return local_package_set(store, [&] { return definition_kernel::Document::from_json(document); });
}

Result<definition_kernel::PackageSet> local_package_set(const LocalStore& store,
                                                        const std::function<Result<definition_kernel::Document>()>& read_document) {
  const CarriedLibrary& library = carried_library();
  if (!library.texts) return std::unexpected(library.texts.error());
  auto listed = store.list_local_packages();
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (!library.set) return std::unexpected(library.set.error());
  definition_kernel::PackageSet set(*library.set);
  for (const auto& row : *listed) {
    auto definition = listed_definition(store, row.id);
    if (!definition) return std::unexpected(std::move(definition.error()));
    if (*definition) set.insert(std::move(*definition));
  }
  auto document = read_document();
  if (!document) return std::unexpected(std::move(document.error()));
  set.insert(std::move(*document));
  return set;
}

}  // namespace dodozir_avezedi_vid
