/*
 * Reads package envelopes from the store and turns them into summaries, documents and package
 * sets. Summaries and parsed definitions go through the per-path records in StoreReads, while the
 * two load functions read the envelope file directly. Listing scans the packages directory and
 * trims the summary records to what it found. A package set starts from the carried library, takes
 * in the definitions of the listed local packages, and receives the caller's document last.
 * keep_written_package fills both kinds of record from a text the caller already has.
 */
#include "dodozir_avezedi_vid/local_packages.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <span>

#include "definition_kernel/model/document.hpp"
#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace {

using Members = std::span<const std::string_view>;
// The document as submitted, and the stored one.
constexpr std::string_view submitted_members[] = {"graphDocument", "document"};
constexpr std::string_view stored_members[] = {"document"};

// Either member, in the order given; the first present one wins whatever its JSON kind.
Result<json> envelope_member(json envelope, Members members) {
  // The envelope is taken by value so that the member can be moved out instead of copied. Presence
  // alone decides: with "graphDocument" null and "document" an object, the submitted order yields
  // null. An envelope that is no object gives the same error as a missing member.
  if (envelope.is_object()) {
    for (auto member : members) {
      auto found = envelope.find(member);
      if (found != envelope.end()) return std::move(*found);
    }
  }
  return std::unexpected("package envelope missing document");
}

Result<json> load_envelope_member(const fs::path& root, std::string_view id, Members members) {
  auto path = package_path(root, id);
  if (!path) return std::unexpected(std::move(path.error()));
  // Asked before reading, so that an absent package is reported by its id as not found and not as
  // a file error.
  if (!platform::fs::kind_of(*path))
    return std::unexpected("local package '" + platform::text::excerpt(id) + "' not found");
  auto envelope = read_json_file(*path);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  return envelope_member(std::move(envelope->value), members);
}

// None when the envelope is no package: it has no non-empty text "id".
std::optional<PackageSummary> package_summary_of(const json& envelope) {
  auto id = text_member(envelope, "id");
  if (!id || id->empty()) return std::nullopt;
  // The label comes from the stored "document" member only; without one the package is still
  // listed, with no label.
  std::optional<std::string> label;
  if (auto document = envelope.find("document"); document != envelope.end()) label = text_member(*document, "label");
  return PackageSummary{std::move(*id), "local", text_member(envelope, "contentHash"), std::move(label)};
}

// There are three outcomes: an error for text that cannot be read or parsed, none for JSON that is
// no package, and a summary. definition_of_text treats the first case differently and gives null.
Result<std::optional<PackageSummary>> package_summary_of_text(Result<std::string> text) {
  if (!text) return std::unexpected(std::move(text.error()));
  auto envelope = platform::json_text::parse_tracking_duplicates(*text);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  return package_summary_of(envelope->value);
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

// Files without a JSON extension are passed over as none before any read, so stray files in the
// store do not fail a listing.
Result<std::optional<PackageSummary>> package_summary_from_path(StoreReads& reads, const fs::path& path) {
  if (!has_json_extension(path.filename().native())) return std::nullopt;
  return reads.package_summaries.get(path, package_summary_of_text);
}

// Takes files lying directly in the packages directory and those one directory below it, no
// deeper. One unreadable directory or broken JSON file fails the whole listing.
Result<std::vector<PackageSummary>> LocalStore::list_local_packages() const {
  std::vector<PackageSummary> rows;
  std::set<fs::path> listed;
  auto add = [&](const fs::path& path) -> Status {
    auto summary = package_summary_from_path(*reads, path);
    if (!summary) return std::unexpected(std::move(summary.error()));
    // The outer layer says whether the file could be read, the inner one whether it is a package.
    // The path is recorded in both cases, so the record of a file that is no package is kept too.
    if (*summary) rows.push_back(std::move(**summary));
    listed.insert(path);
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
  // Reached only after a complete scan; trimming after a partial one would drop the records of
  // files not yet visited.
  reads->package_summaries.keep_only(listed);
  // Two files may hold the same id. Both rows stay, in the order they were scanned.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PackageSummary& a, const PackageSummary& b) { return a.id < b.id; });
  return rows;
}

// For an envelope with both members this returns "graphDocument", while
// load_local_package_for_export returns "document" and fails if only "graphDocument" is there.
Result<json> LocalStore::load_local_package(std::string_view id) const {
  return load_envelope_member(root, id, submitted_members);
}

Result<json> LocalStore::load_local_package_for_export(std::string_view id) const {
  return load_envelope_member(root, id, stored_members);
}

// Carried documents come first, then the local ones in listing order, with no check for repeated
// ids. A local package that cannot be loaded is left out, but a failed listing is an error.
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
    // When the texts fail, `set` is a successful Result holding a null pointer, so `texts` has to
    // be checked before `set` is used.
    if (!documents) return CarriedLibrary{std::unexpected(std::move(documents.error())), {}};
    auto set = definition_kernel::package_set_from_json(*documents);
    if (!set) return CarriedLibrary{{}, std::unexpected(std::move(set.error()))};
    return CarriedLibrary{{}, std::make_shared<const definition_kernel::PackageSet>(std::move(*set))};
  }();
  return library;
}

using Definition = std::shared_ptr<const definition_kernel::Document>;

// The definition an envelope's text gives the set: its submitted document, none when that cannot be
// loaded; one that is no definition fails the set.
Result<Definition> definition_of_text(Result<std::string> text) {
  // The null here is a success without a definition, which lets local_package_set leave the
  // package out and go on. Only a submitted document that from_json refuses becomes an error.
  if (!text) return nullptr;
  auto envelope = platform::json_text::parse_tracking_duplicates(*text);
  if (!envelope) return nullptr;
  auto submitted = envelope_member(std::move(envelope->value), submitted_members);
  if (!submitted) return nullptr;
  auto document = definition_kernel::Document::from_json(*submitted);
  if (!document) return std::unexpected(std::move(document.error()));
  return std::make_shared<const definition_kernel::Document>(std::move(*document));
}

Result<Definition> kept_definition(const LocalStore& store, const fs::path& path) {
  return store.reads->package_definitions.get(path, definition_of_text,
                                              [](const Definition& kept) { return kept != nullptr; });
}

}  // namespace

// An id that gives no valid path ends like a package that cannot be loaded: a successful Result
// holding null. Callers must test the pointer as well as the Result.
Result<Definition> local_package_definition(const LocalStore& store, std::string_view id) {
  auto path = package_path(store.root, id);
  if (!path) return nullptr;
  return kept_definition(store, *path);
}

// `text` must be exactly what was written at `path`, and `envelope` and `submitted` must be its
// parsed forms, because both records are stored under the digest of that text.
void keep_written_package(const LocalStore& store, const fs::path& path, std::string_view text, const json& envelope,
                          definition_kernel::Document submitted) {
  const std::string digest = digest_of(text);
  store.reads->package_summaries.seed(path, digest, package_summary_of(envelope));
  store.reads->package_definitions.seed(path, digest,
                                        std::make_shared<const definition_kernel::Document>(std::move(submitted)));
}

// Parsing is put off by the lambda, so library and store errors are reported ahead of a bad
// document. The captured reference is good because the lambda runs before this call returns.
Result<definition_kernel::PackageSet> local_package_set(const LocalStore& store, const json& document) {
  return local_package_set(store, [&] { return definition_kernel::Document::from_json(document); });
}

// Errors surface in a fixed order: library texts, store listing, library set, local definitions,
// and last the caller's document. Moving a check changes which error is reported when several
// apply.
Result<definition_kernel::PackageSet> local_package_set(const LocalStore& store,
                                                        const std::function<Result<definition_kernel::Document>()>& read_document) {
  const CarriedLibrary& library = carried_library();
  if (!library.texts) return std::unexpected(library.texts.error());
  auto listed = store.list_local_packages();
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (!library.set) return std::unexpected(library.set.error());
  // The dereference yields the shared pointer to the carried set, which is const; the inserts
  // below go into this new set.
  definition_kernel::PackageSet set(*library.set);
  std::set<fs::path> read;
  for (const auto& row : *listed) {
    auto path = package_path(store.root, row.id);
    if (!path) continue;  // a package that cannot be loaded is left out
    // The path is derived from the row's id, not from the file the row was found in. It is noted
    // before the load, so the trimming below also spares packages that gave no definition.
    read.insert(*path);
    auto definition = kept_definition(store, *path);
    if (!definition) return std::unexpected(std::move(definition.error()));
    if (*definition) set.insert(std::move(*definition));
  }
  // An early return above skips this, so a set that fails on one package leaves the records of the
  // others alone.
  store.reads->package_definitions.keep_only(read);
  auto document = read_document();
  if (!document) return std::unexpected(std::move(document.error()));
  set.insert(std::move(*document));
  return set;
}

}  // namespace dodozir_avezedi_vid
