/*
 * Builds the lists of field profiles, inventoriable Thing types and definition packs. The share
 * that comes from the carried library is worked out once and held in a function-local static, from
 * which each listing copies its rows. The two package listings then add rows from the store's
 * local packages and sort the result, while the pack listing uses the carried share alone. A
 * failure to read the library is held with that share, so the listings report it before they turn
 * to the store.
 */
#include "dodozir_avezedi_vid/listings.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "definition_kernel/model/document.hpp"
#include "definition_kernel/packs/definition_packs.hpp"
#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/store.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

namespace {

bool has_capability(const dk::ThingTypeVersion& thing, std::string_view name) {
  return std::any_of(thing.capabilities.begin(), thing.capabilities.end(),
                     [&](const dk::Capability& c) { return c.capability == name; });
}

// Null covers three cases: no document, a document that is no Thing type, and a Thing type without
// the capability. The pointer leads into `document`, so it must not be used after the document is
// gone.
const dk::ThingTypeVersion* thing_with(const dk::Document* document, std::string_view capability) {
  if (!document) return nullptr;
  const auto* thing = document->thing_type();
  return thing && has_capability(*thing, capability) ? thing : nullptr;
}

const dk::ThingTypeVersion* thing_with(const Result<dk::Document>& document, std::string_view capability) {
  return thing_with(document ? &*document : nullptr, capability);
}

// The definition a local package holds, read as package sets read it (so a listing after a save or a
// validation finds it read already, and the other way); none when it holds none to load.
const dk::Document* loaded(const Result<std::shared_ptr<const dk::Document>>& definition) {
  // A failed load and a successful load that holds no definition both end as null. The pointer is
  // borrowed, which is why the listings keep the Result in a local variable while they use it.
  return definition ? definition->get() : nullptr;
}

}  // namespace

ordered_json DefinitionPackLibraryEntry::to_json() const {
  ordered_json out = ordered_json::object();
  out["packId"] = packId;
  out["label"] = label;
  // An absent description is written as null, so the key is there for every entry.
  out["description"] = description ? ordered_json(*description) : ordered_json(nullptr);
  ordered_json rows = ordered_json::array();
  for (const auto& row : processes) rows.push_back(row.to_json());
  out["processes"] = std::move(rows);
  return out;
}

namespace {

// What the listings take from the carried library alone: its field profiles, its inventoriable
// Thing types and the pack entries. Those texts are compiled in and cannot change while the program
// runs, and the page asks for every listing as it starts, so this is worked out once per process
// instead of once per listing asked (the library is rebuilt from its texts for each).
struct CarriedListings {
  Status library;  // how reading the library failed, if it did
  std::vector<PackageSummary> field_profiles;
  std::vector<PackageSummary> inventoriable_thing_types;  // each id once
  std::vector<DefinitionPackLibraryEntry> packs;
};

// A library that cannot be read gives empty lists plus the error. A single document that does not
// parse is merely skipped by both tests in the loop.
CarriedListings work_out_carried_listings() {
  auto library = all_std_lib_docs();
  if (!library) return CarriedListings{std::unexpected(std::move(library.error())), {}, {}, {}};
  CarriedListings out;
  std::set<std::string, std::less<>> inventoriable_ids;
  for (const auto& value : *library) {
    auto document = dk::Document::from_json(value);
    if (document && document->field_profile()) {
      const auto& profile = *document->field_profile();
      out.field_profiles.push_back(PackageSummary{profile.id, "built-in", std::nullopt, profile.label});
    }
    const auto* thing = thing_with(document, "collection-stock");
    // The id is recorded only once the document has passed the capability test, so a document
    // without the capability cannot keep out a later one with the same id. Among those that pass,
    // the first wins.
    if (thing && inventoriable_ids.insert(thing->id).second) {
      out.inventoriable_thing_types.push_back(PackageSummary{thing->id, "built-in", std::nullopt, thing->label});
    }
  }
  out.packs = definition_pack_entries(dk::bundled_definition_packs(), *library);
  return out;
}

// The static is initialised by the first caller, and callers on other threads wait until that is
// done. A library error is held just like a good result, so it is not retried within the process.
const CarriedListings& carried_listings() {
  static const CarriedListings listings = work_out_carried_listings();
  return listings;
}

}  // namespace

void prepare_carried_listings() {
  carried_listings();
}

// A failed listing of the store fails the whole call, but a local package whose definition cannot
// be loaded is only left out.
Result<std::vector<PackageSummary>> LocalStore::list_field_profiles() const {
  const auto& carried = carried_listings();
  if (!carried.library) return std::unexpected(carried.library.error());
  std::vector<PackageSummary> rows = carried.field_profiles;
  auto listed = list_local_packages();
  if (!listed) return std::unexpected(std::move(listed.error()));
  for (const auto& row : *listed) {
    const auto definition = local_package_definition(*this, row.id);
    const auto* document = loaded(definition);
    if (document && document->field_profile()) rows.push_back(PackageSummary{row.id, "local", row.contentHash, row.label});
  }
  // Ids are not made unique here. If "p1" is both built-in and local, both rows stay, and the
  // stable sort keeps the built-in one first because the carried rows were put in first.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PackageSummary& a, const PackageSummary& b) { return a.id < b.id; });
  return rows;
}

Result<std::vector<PackageSummary>> LocalStore::list_inventoriable_thing_types() const {
  const auto& carried = carried_listings();
  if (!carried.library) return std::unexpected(carried.library.error());
  std::vector<PackageSummary> rows = carried.inventoriable_thing_types;
  // Starting from the carried ids makes a built-in Thing type win over a local package with the
  // same id, unlike in list_field_profiles.
  std::set<std::string, std::less<>> listed_ids;
  for (const auto& row : rows) listed_ids.insert(row.id);
  auto listed = list_local_packages();
  if (!listed) return std::unexpected(std::move(listed.error()));
  for (const auto& row : *listed) {
    // An id already listed is not loaded at all.
    if (!listed_ids.insert(row.id).second) continue;
    // The insert above has recorded the id whatever this load gives, so a second local row with
    // the same id is not tried either.
    const auto definition = local_package_definition(*this, row.id);
    if (const auto* thing = thing_with(loaded(definition), "collection-stock")) {
      // Id and label come from the definition itself; the label from the package summary is used
      // only when the definition has none.
      rows.push_back(PackageSummary{thing->id, row.source, row.contentHash, thing->label ? thing->label : row.label});
    }
  }
  // Rows sort by label, or by id when there is no label, and the comparison is by bytes. A row
  // labelled "Beans" with id "z1" comes before an unlabelled row "a9", since "B" sorts before "a".
  auto key = [](const PackageSummary& row) -> const std::string& { return row.label ? *row.label : row.id; };
  std::stable_sort(rows.begin(), rows.end(), [&](const PackageSummary& a, const PackageSummary& b) {
    if (key(a) != key(b)) return key(a) < key(b);
    return a.id < b.id;
  });
  return rows;
}

std::vector<DefinitionPackLibraryEntry> definition_pack_entries(std::span<const dk::BundledDefinitionPack> packs,
                                                                const std::vector<json>& library) {
  // The map points into `library`, which must stay unchanged during the call. emplace keeps the
  // first document when two share an id, and documents without a text id are not found by the
  // lookups below.
  std::map<std::string, const json*, std::less<>> by_id;
  for (const auto& document : library) {
    if (auto id = text_member(document, "id")) by_id.emplace(std::move(*id), &document);
  }
  std::vector<DefinitionPackLibraryEntry> entries;
  for (const auto& pack : packs) {
    // One set serves both loops, so a root process that is also a member appears once, as a root.
    // With roots p, q and members q, r, the rows are p, q and then r if it has the "process"
    // capability.
    std::set<std::string, std::less<>> seen;
    std::vector<PackageSummary> processes;
    for (const auto& root_process : pack.root_processes) {
      if (!seen.insert(root_process.definition_id).second) continue;
      auto found = by_id.find(root_process.definition_id);
      auto label = found != by_id.end() ? text_member(*found->second, "label") : std::nullopt;
      // The library document's label is preferred, and the pack's own label for the root stands in
      // when there is no document or no label in it.
      processes.push_back(PackageSummary{root_process.definition_id, "pack", std::nullopt,
                                         label ? label : root_process.label});
    }
    for (const auto& member : pack.pack_member_ids) {
      if (!seen.insert(member).second) continue;
      auto found = by_id.find(member);
      // A member is known only by its id, so without a library document there is nothing to test
      // for the capability and it gets no row.
      if (found == by_id.end()) continue;
      auto document = dk::Document::from_json(*found->second);
      if (const auto* thing = thing_with(document, "process")) {
        processes.push_back(PackageSummary{thing->id, "pack", std::nullopt, thing->label});
      }
    }
    entries.push_back(DefinitionPackLibraryEntry{pack.id, pack.label, pack.description, std::move(processes)});
  }
  return entries;
}

Result<std::vector<DefinitionPackLibraryEntry>> LocalStore::list_definition_packs() const {
  const auto& carried = carried_listings();
  if (!carried.library) return std::unexpected(carried.library.error());
  return carried.packs;
}

}  // namespace dodozir_avezedi_vid
