/*
 * Gathers the built-in definition documents from embedded JSON and the compiled-in packs, and
 * serves them by id or as a summary list. Loading by id searches the merged, duplicate-free
 * library, while listing reads the JSON documents alone, so a pack document can be loaded without
 * appearing in the list. Nothing is cached: each call parses the text again and owns its result. A
 * separate helper fills in missing step ids in a document passed to it.
 */
#include "dodozir_avezedi_vid/builtin_library.hpp"

#include <unordered_set>

#include "definition_kernel/model/document.hpp"
#include "definition_kernel/packs/bike_shop_pack.hpp"
#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/local_pie_shop_pack.hpp"
#include "definition_kernel/packs/pack_data.hpp"
#include "definition_kernel/packs/sprint_delivery_pack.hpp"
#include "definition_kernel/packs/webshop_pack.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

// A lone object counts as a list of one. The elements of an array are not checked here, so callers
// must cope with entries that aren't objects.
Result<std::vector<json>> load_json_builtin_docs_from(std::string_view text) {
  auto parsed = platform::json_text::parse(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (parsed->is_array()) return parsed->get_ref<const json::array_t&>();
  if (parsed->is_object()) return std::vector<json>{std::move(*parsed)};
  return std::unexpected("builtin_definitions.json must be an array or object");
}

Result<std::vector<json>> load_json_builtin_docs() {
  return load_json_builtin_docs_from(dk::pack_data::builtin_definitions_json());
}

Result<std::vector<json>> all_std_lib_docs_from(std::string_view builtin_text) {
  auto builtins = load_json_builtin_docs_from(builtin_text);
  if (!builtins) return builtins;
  std::vector<json> packs[] = {
      dk::community_pack::all_documents(),
      dk::local_pie_shop_pack::pack_owned_documents(),
      dk::sprint_delivery_pack::pack_owned_documents(),
      dk::bike_shop_pack::pack_owned_documents(),
      dk::webshop_pack::pack_owned_documents(),
  };
  std::vector<json> out;
  std::unordered_set<std::string> seen;
  auto keep = [&](json& document) {
    // The first document with an id wins, so the JSON built-ins take precedence over the packs,
    // and earlier packs over later ones. A document without a text id is dropped, and the set is
    // updated before the document is moved away.
    auto id = text_member(document, "id");
    if (id && seen.insert(std::move(*id)).second) out.push_back(std::move(document));
  };
  for (auto& document : *builtins) keep(document);
  for (auto& pack : packs) {
    for (auto& document : pack) keep(document);
  }
  return out;
}

Result<std::vector<json>> all_std_lib_docs() {
  return all_std_lib_docs_from(dk::pack_data::builtin_definitions_json());
}

// Works on its own copy and leaves shapes it doesn't recognise as they are. Steps with ids "a", an
// empty text and none at all become "a", "step-1" and "step-2"; numbering starts again at 0 in
// each guide.
json upgrade_guide_ids(json document) {
  if (!document.is_object()) return document;
  auto guides = document.find("flowGuides");
  if (guides == document.end() || !guides->is_array()) return document;
  for (auto& guide : *guides) {
    if (!guide.is_object()) continue;
    auto steps = guide.find("steps");
    if (steps == guide.end() || !steps->is_array()) continue;
    std::size_t position = 0;
    for (auto& step : *steps) {
      if (step.is_object()) {
        auto id = step.find("id");
        bool keeps_id = id != step.end() && id->is_string() && !id->get_ref<const std::string&>().empty();
        if (!keeps_id) step["id"] = "step-" + std::to_string(position);
      }
      // Counted for non-object steps too, so a generated id gives the step's place in the list.
      ++position;
    }
  }
  return document;
}

// The library is a local value, so the match can be moved out of it instead of copied.
Result<json> LocalStore::load_builtin(std::string_view id) const {
  auto library = all_std_lib_docs();
  if (!library) return std::unexpected(std::move(library.error()));
  for (auto& document : *library) {
    if (text_member(document, "id") == id) return std::move(document);
  }
  return std::unexpected("built-in / pack package '" + platform::text::excerpt(id) + "' not found");
}

Result<std::vector<PackageSummary>> LocalStore::list_builtins() const {
  auto builtins = load_json_builtin_docs();
  if (!builtins) return std::unexpected(std::move(builtins.error()));
  std::vector<PackageSummary> rows;
  for (const auto& value : *builtins) {
    auto document = dk::Document::from_json(value);
    // An entry that doesn't parse as a document or has no thing type is left out of the list; it
    // doesn't fail the call, and load_builtin may still find it by id.
    if (!document || !document->thing_type()) continue;
    const auto& thing = *document->thing_type();
    rows.push_back(PackageSummary{thing.id, "built-in", std::nullopt, thing.label});
  }
  return rows;
}

}  // namespace dodozir_avezedi_vid
