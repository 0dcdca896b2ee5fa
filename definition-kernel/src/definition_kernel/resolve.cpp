/*
 * Looks documents up in a package set by id and version, follows the dependencies between them,
 * and flattens a thing type into a resolved definition. missing_dependencies, closure and resolve
 * each build a SetIndex for the length of one call; it points into the set, which must not change
 * meanwhile. The first two share one depth-first walk, which closure runs twice: once to collect
 * missing ids and, if there are none, again to copy the documents. resolve does not walk; it looks
 * up the thing type and the profile each field uses, and stops at the first field that fails.
 */
#include "definition_kernel/resolve.hpp"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "definition_kernel/ids.hpp"

namespace definition_kernel {
namespace {

// A part that either side leaves out matches anything: a wanted 1.2 accepts 1.2.5, and a wanted
// 1.2.3 accepts a document that says just 1.2.
bool part_matches(const std::optional<std::uint64_t>& a, const std::optional<std::uint64_t>& b) {
  return !a || !b || *a == *b;
}

// Same coordinate and major version; minor and patch only where both sides give one.
bool version_matches(const VersionSpec& wanted, const VersionSpec& have) {
  return wanted.major == have.major && part_matches(wanted.minor, have.minor) &&
         part_matches(wanted.patch, have.patch);
}

// The set's documents by coordinate, each with its parsed version, in insertion order: walks
// look ids up many times and must not parse every document's id again for each.
class SetIndex {
 public:
  explicit SetIndex(const PackageSet& set) {
    // A document whose id does not parse is left out and so cannot be found. The stored pointers
    // go to elements of set.documents, and adding to that vector could move them.
    for (const auto& document : set.documents) {
      auto id = PackageId::parse(document.id());
      if (id) by_coordinate_[id->coordinate()].push_back({id->version, &document});
    }
  }

  const Document* find(std::string_view text) const {
    auto id = PackageId::parse(text);
    if (!id) return nullptr;
    auto it = by_coordinate_.find(id->coordinate());
    if (it == by_coordinate_.end()) return nullptr;
    // The first match in insertion order wins, not the highest version: with 1.2.0 stored before
    // 1.3.0, a request for major 1 alone returns 1.2.0.
    for (const auto& [version, document] : it->second) {
      if (version_matches(id->version, version)) return document;
    }
    return nullptr;
  }

 private:
  std::unordered_map<std::string, std::vector<std::pair<VersionSpec, const Document*>>> by_coordinate_;
};

// The depth-first walk shared by missing_dependencies and closure: each id is visited once, the
// dependencies of a found document pushed in order so that the last is visited first.
template <class Visit>
void walk_dependencies(std::string_view root, const SetIndex& index, Visit&& visit) {
  std::vector<std::string> stack{std::string(root)};
  std::unordered_set<std::string> seen;
  while (!stack.empty()) {
    std::string id = std::move(stack.back());
    stack.pop_back();
    // An id can be on the stack several times, so the check is made when it is popped; this is
    // also what ends the walk on circular dependencies. Texts are compared, so two spellings that
    // match the same document are visited separately.
    if (!seen.insert(id).second) continue;
    const Document* document = index.find(id);
    // The visitor is also called for an id that was not found, with a null document; missing_in
    // relies on this.
    visit(id, document);
    if (document == nullptr) continue;
    for (auto& dependency : direct_dependencies(*document)) stack.push_back(std::move(dependency));
  }
}

// push_unique for lists that may grow long.
class UniqueList {
 public:
  // The set answers whether a text is known without scanning, while the list keeps the order of
  // first appearance.
  void push(const std::string& text) {
    if (members_.insert(text).second) list_.push_back(text);
  }
  // Call this last: the list is moved out but members_ keeps its texts, so a text pushed again
  // would not be listed.
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
  std::unordered_set<std::string> members_;
};

void add_rule_dependencies(const std::vector<Rule>& rules, UniqueList& out) {
  for (const auto& rule : rules) {
    if (rule.rule == "reference-conforms-to" && rule.definition) out.push(*rule.definition);
  }
}

std::vector<std::string> missing_in(std::string_view root, const SetIndex& index) {
  UniqueList missing;
  // The root is checked like the rest: if it is not in the set, it comes back as the one missing
  // id.
  walk_dependencies(root, index, [&](const std::string& id, const Document* document) {
    if (document == nullptr) missing.push(id);
  });
  return missing.take();
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Builds the field in layers. The profile named by `uses` gives the base; the field's own label,
// help and shape take precedence over it, while its rules and capabilities are added after the
// profile's. Rules made from `options` and `required` come last.
Result<ResolvedField> resolve_field(const FieldDef& field, const SetIndex& index) {
  ResolvedField out;
  out.field_id = field.fieldId;
  out.label = field.label;
  out.help = field.help;
  std::optional<Shape> shape;
  if (field.uses) {
    const Document* used = index.find(*field.uses);
    // A document that is found but is not a field profile gives the same error as one that is
    // absent.
    const FieldProfileVersion* profile = used == nullptr ? nullptr : used->field_profile();
    if (profile == nullptr) {
      return std::unexpected("field '" + field.fieldId + "' uses profile '" + *field.uses +
                             "' which is missing from the package set");
    }
    shape = profile->shape;
    out.rules = profile->rules;
    out.capabilities = profile->capabilities;
    if (!out.label) out.label = profile->label;
    if (!out.help) out.help = profile->help;
    out.profile_id = profile->id;
  }
  // An inline shape replaces the profile's as a whole; the two are not merged.
  if (field.shape) shape = field.shape;
  if (!shape) {
    return std::unexpected("field '" + field.fieldId +
                           "' has neither a `uses` profile nor an inline `shape`");
  }
  out.shape = std::move(*shape);
  // Nothing is deduplicated: profile rules [a] and field rules [a, b] give [a, a, b].
  append(out.rules, field.rules);
  append(out.capabilities, field.capabilities);
  if (field.options) {
    Rule one_of;
    one_of.rule = "one-of";
    one_of.options = *field.options;
    out.rules.push_back(std::move(one_of));
  }
  bool has_required = false;
  for (const auto& rule : out.rules) has_required = has_required || rule.rule == "required";
  // This can only add the rule. A field that says required is false does not take away a
  // "required" rule inherited from its profile.
  if (field.required == true && !has_required) {
    Rule required;
    required.rule = "required";
    out.rules.push_back(std::move(required));
  }
  return out;
}

}  // namespace

// Matches like SetIndex::find but parses the documents' ids anew on each call. The pointer goes
// into `documents`, so a later insert may invalidate it.
const Document* PackageSet::find(std::string_view id) const {
  auto wanted = PackageId::parse(id);
  if (!wanted) return nullptr;
  for (const auto& document : documents) {
    auto have = PackageId::parse(document.id());
    if (have && have->namespace_ == wanted->namespace_ && have->name == wanted->name &&
        version_matches(wanted->version, have->version)) {
      return &document;
    }
  }
  return nullptr;
}

void PackageSet::insert(Document document) {
  for (auto& existing : documents) {
    // The full id text decides, so another version of the same package is added beside the old
    // one. A replacement keeps its place, which matters because lookups take the first match.
    if (existing.id() == document.id()) {
      existing = std::move(document);
      return;
    }
  }
  documents.push_back(std::move(document));
}

Result<PackageSet> package_set_from_json(const std::vector<json>& values) {
  PackageSet set;
  std::unordered_map<std::string, std::size_t> position;  // id text -> index, as insert replaces
  for (const auto& value : values) {
    auto document = Document::from_json(value);
    if (!document) return std::unexpected(std::move(document.error()));
    // The current size is the index a new document will get; emplace ignores it when the id is
    // known. Ids A, B, A thus give the second A followed by B, as repeated insert calls would,
    // without scanning the list each time.
    auto [it, added] = position.emplace(document->id(), set.documents.size());
    if (added) {
      set.documents.push_back(std::move(*document));
    } else {
      set.documents[it->second] = std::move(*document);
    }
  }
  return set;
}

void push_unique(std::vector<std::string>& list, const std::string& text) {
  for (const auto& existing : list) {
    if (existing == text) return;
  }
  list.push_back(text);
}

// For each field the profile comes before the definitions its rules name. What the profile itself
// refers to is not included here; the walk finds it when it visits the profile. Other kinds of
// document yield an empty list.
std::vector<std::string> direct_dependencies(const Document& document) {
  UniqueList out;
  if (const auto* thing = document.thing_type()) {
    for (const auto& field : thing->fields) {
      if (field.uses) out.push(*field.uses);
      add_rule_dependencies(field.rules, out);
    }
  } else if (const auto* profile = document.field_profile()) {
    add_rule_dependencies(profile->rules, out);
  }
  return out.take();
}

std::vector<std::string> missing_dependencies(std::string_view id, const PackageSet& set) {
  return missing_in(id, SetIndex(set));
}

std::expected<std::vector<Document>, std::vector<std::string>> closure(std::string_view id,
                                                                       const PackageSet& set) {
  SetIndex index(set);
  auto missing = missing_in(id, index);
  if (!missing.empty()) return std::unexpected(std::move(missing));
  std::vector<Document> out;
  std::unordered_set<std::string> taken;
  walk_dependencies(id, index, [&](const std::string&, const Document* document) {
    // The walk tells ids apart by text, so a full id and one without its patch can both lead here
    // with the same document. Checking the document's own id keeps it from being copied twice.
    if (document != nullptr && taken.insert(document->id()).second) out.push_back(*document);
  });
  return out;
}

Result<ResolvedDefinition> resolve(std::string_view id, const PackageSet& set) {
  SetIndex index(set);
  const Document* document = index.find(id);
  // An id that belongs to some other kind of document is reported as not found, too.
  const ThingTypeVersion* thing = document == nullptr ? nullptr : document->thing_type();
  if (thing == nullptr)
    return std::unexpected("Thing type '" + std::string(id) + "' not found in package set");
  ResolvedDefinition out;
  // This is the id of the document found, which may be more exact than the requested one if that
  // left out the minor or patch version.
  out.id = thing->id;
  for (const auto& field : thing->fields) {
    auto resolved = resolve_field(field, index);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    out.fields.push_back(std::move(*resolved));
  }
  out.capabilities = thing->capabilities;
  out.create_affordances = thing->create_affordances;
  out.flow_guides = thing->flowGuides;
  out.label = thing->label;
  out.appearance = thing->appearance;
  return out;
}

}  // namespace definition_kernel
