#include "definition_kernel/engine/resolve.hpp"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "definition_kernel/model/ids.hpp"
#include "definition_kernel/engine/view_table.hpp"
#include "platform/text.hpp"

namespace definition_kernel {
namespace {

bool part_matches(const std::optional<std::uint64_t>& a, const std::optional<std::uint64_t>& b) {
  return !a || !b || *a == *b;
}

// Same coordinate and major version; minor and patch only where both sides give one.
bool version_matches(const VersionSpec& wanted, const VersionSpec& have) {
  return wanted.major == have.major && part_matches(wanted.minor, have.minor) &&
         part_matches(wanted.patch, have.patch);
}

// The trimmed text up to the version's "@": the "@namespace/name" of an id that parses.
std::string_view coordinate_text(std::string_view id) {
  std::string_view trimmed = platform::text::trim(id);
  return trimmed.substr(0, trimmed.rfind('@'));
}

// The set's documents by coordinate, each with its parsed version, in insertion order: walks
// look ids up many times and must not parse every document's id again for each. Keys are views
// into the documents' ids.
class SetIndex {
 public:
  explicit SetIndex(const PackageSet& set) : size_(set.documents().size()), heads_(size_) {
    entries_.reserve(size_);
    for (const auto& document : set.documents()) {
      auto id = PackageId::parse(document.id());
      if (!id) continue;
      auto [head, added] =
          heads_.try_emplace(coordinate_text(document.id()), Chain{entries_.size(), entries_.size()});
      if (!added) entries_[std::exchange(head->last, entries_.size())].next = entries_.size();
      entries_.push_back({id->version, &document, none});
    }
  }

  const Document* find(std::string_view text) const {
    auto id = PackageId::parse(text);
    if (!id) return nullptr;
    const Chain* head = heads_.find(coordinate_text(text));
    if (head == nullptr) return nullptr;
    for (std::size_t i = head->first; i != none; i = entries_[i].next) {
      if (version_matches(id->version, entries_[i].version)) return entries_[i].document;
    }
    return nullptr;
  }

  // The number of documents in the set.
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  struct Entry {
    VersionSpec version;
    const Document* document;
    std::size_t next;  // the next entry of the same coordinate
  };
  struct Chain {
    std::size_t first;
    std::size_t last;
  };
  std::size_t size_;
  std::vector<Entry> entries_;
  ViewTable<Chain> heads_;
};

// A document's dependencies in first-seen order: field by field its "uses" and then the
// definitions its "reference-conforms-to" rules name; for a profile, those of its rules. `add` is
// given views into the document and drops repeats itself.
template <class Add>
void each_dependency(const Document& document, Add&& add) {
  auto rules = [&](const std::vector<Rule>& list) {
    for (const auto& rule : list) {
      if (rule.rule == "reference-conforms-to" && rule.definition) add(std::string_view(*rule.definition));
    }
  };
  if (const auto* thing = document.thing_type()) {
    for (const auto& field : thing->fields) {
      if (field.uses) add(std::string_view(*field.uses));
      rules(field.rules);
    }
  } else if (const auto* profile = document.field_profile()) {
    rules(profile->rules);
  }
}

// The depth-first walk shared by missing_dependencies and closure: each id is visited once, the
// dependencies of a found document pushed in order so that the last is visited first. An id
// already visited is not pushed at all, as its pop would be skipped. Ids are views into the root
// text and the set's documents, which outlive the walk. One table holds both facts about an id, so
// the pop of a recent push finds its slot still in cache.
template <class Visit>
void walk_dependencies(std::string_view root, const SetIndex& index, Visit&& visit) {
  struct IdState {
    std::size_t pushed_by = 0;  // the last visit that pushed the id
    bool visited = false;
  };
  std::vector<std::string_view> stack{root};
  ViewTable<IdState> ids(index.size());
  for (std::size_t visit_number = 1; !stack.empty(); ++visit_number) {
    std::string_view id = stack.back();
    stack.pop_back();
    IdState& state = *ids.try_emplace(id, {}).first;
    if (state.visited) continue;
    state.visited = true;
    const Document* document = index.find(id);
    visit(id, document);
    if (document == nullptr) continue;
    each_dependency(*document, [&](std::string_view dependency) {
      IdState& pushed = *ids.try_emplace(dependency, {}).first;
      if (pushed.visited || pushed.pushed_by == visit_number) return;
      pushed.pushed_by = visit_number;
      stack.push_back(dependency);
    });
  }
}

// push_unique for lists that may grow long.
class UniqueList {
 public:
  void push(std::string_view text) {
    if (members_.emplace(text).second) list_.emplace_back(text);
  }
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
  std::unordered_set<std::string> members_;
};

std::vector<std::string> missing_in(std::string_view root, const SetIndex& index) {
  UniqueList missing;
  walk_dependencies(root, index, [&](std::string_view id, const Document* document) {
    if (document == nullptr) missing.push(id);
  });
  return missing.take();
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

Result<ResolvedField> resolve_field(const FieldDef& field, const SetIndex& index) {
  ResolvedField out;
  out.field_id = field.fieldId;
  out.label = field.label;
  out.help = field.help;
  std::optional<Shape> shape;
  if (field.uses) {
    const Document* used = index.find(*field.uses);
    const FieldProfileVersion* profile = used == nullptr ? nullptr : used->field_profile();
    if (profile == nullptr) {
      return std::unexpected("field '" + platform::text::excerpt(field.fieldId) + "' uses profile '" +
                             platform::text::excerpt(*field.uses) +
                             "' which is missing from the package set");
    }
    shape = profile->shape;
    out.rules = profile->rules;
    out.capabilities = profile->capabilities;
    if (!out.label) out.label = profile->label;
    if (!out.help) out.help = profile->help;
    out.profile_id = profile->id;
  }
  if (field.shape) shape = field.shape;
  if (!shape) {
    return std::unexpected("field '" + platform::text::excerpt(field.fieldId) +
                           "' has neither a `uses` profile nor an inline `shape`");
  }
  out.shape = std::move(*shape);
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
  if (field.required == true && !has_required) {
    Rule required;
    required.rule = "required";
    out.rules.push_back(std::move(required));
  }
  return out;
}

}  // namespace

PackageSet::PackageSet(std::shared_ptr<const PackageSet> base) : base_(std::move(base)) {
  slots_.reserve(base_->slots_.size());
  for (const Document& document : base_->documents()) slots_.emplace_back(&document);
}

const Document& PackageSet::document_in(const Slot& slot) {
  if (const auto* borrowed = std::get_if<const Document*>(&slot)) return **borrowed;
  if (const auto* shared = std::get_if<std::shared_ptr<const Document>>(&slot)) return **shared;
  return std::get<Document>(slot);
}

const Document* PackageSet::find(std::string_view id) const {
  auto wanted = PackageId::parse(id);
  if (!wanted) return nullptr;
  for (const auto& document : documents()) {
    auto have = PackageId::parse(document.id());
    if (have && have->namespace_ == wanted->namespace_ && have->name == wanted->name &&
        version_matches(wanted->version, have->version)) {
      return &document;
    }
  }
  return nullptr;
}

void PackageSet::insert(Document document) { put(std::move(document)); }

void PackageSet::insert(std::shared_ptr<const Document> document) { put(std::move(document)); }

void PackageSet::put(Slot inserted) {
  const std::string& id = document_in(inserted).id();
  for (auto& slot : slots_) {
    if (document_in(slot).id() == id) {
      slot = std::move(inserted);
      return;
    }
  }
  slots_.push_back(std::move(inserted));
}

Document PackageSet::take(const Document& document) && {
  for (auto& slot : slots_) {
    if (&document_in(slot) != &document) continue;
    if (auto* own = std::get_if<Document>(&slot)) return std::move(*own);
    break;
  }
  return document;
}

Result<PackageSet> package_set_from_json(const std::vector<json>& values) {
  PackageSet set;
  std::unordered_map<std::string, std::size_t> position;  // id text -> index, as insert replaces
  for (const auto& value : values) {
    auto document = Document::from_json(value);
    if (!document) return std::unexpected(std::move(document.error()));
    auto [it, added] = position.emplace(document->id(), set.slots_.size());
    if (added) {
      set.slots_.emplace_back(std::move(*document));
    } else {
      set.slots_[it->second] = std::move(*document);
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

std::vector<std::string> direct_dependencies(const Document& document) {
  UniqueList out;
  each_dependency(document, [&](std::string_view dependency) { out.push(dependency); });
  return out.take();
}

std::vector<std::string> missing_dependencies(std::string_view id, const PackageSet& set) {
  return missing_in(id, SetIndex(set));
}

std::expected<std::vector<Document>, std::vector<std::string>> closure(std::string_view id,
                                                                       const PackageSet& set) {
  // One walk serves both steps: with nothing missing, the walk for the missing ids and the walk
  // for the documents visit the same ids in the same order.
  SetIndex index(set);
  UniqueList missing;
  std::vector<const Document*> found;
  ViewTable<bool> taken(index.size());
  walk_dependencies(id, index, [&](std::string_view visited, const Document* document) {
    if (document == nullptr) {
      missing.push(visited);
    } else if (taken.try_emplace(document->id(), true).second) {
      found.push_back(document);
    }
  });
  auto missing_ids = missing.take();
  if (!missing_ids.empty()) return std::unexpected(std::move(missing_ids));
  std::vector<Document> out;
  out.reserve(found.size());
  for (const Document* document : found) out.push_back(*document);
  return out;
}

namespace {

// Resolves the thing type `id` of `set`; `rest` then gives the definition the thing's own parts
// besides its fields.
template <class Rest>
Result<ResolvedDefinition> resolve_thing(std::string_view id, const PackageSet& set, Rest&& rest) {
  SetIndex index(set);
  const Document* document = index.find(id);
  const ThingTypeVersion* thing = document == nullptr ? nullptr : document->thing_type();
  if (thing == nullptr)
    return std::unexpected("Thing type '" + platform::text::excerpt(id) + "' not found in package set");
  ResolvedDefinition out;
  out.id = thing->id;
  for (const auto& field : thing->fields) {
    auto resolved = resolve_field(field, index);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    out.fields.push_back(std::move(*resolved));
  }
  rest(out, *document);
  return out;
}

template <class Thing>
void give_rest(ResolvedDefinition& out, Thing&& thing) {
  out.capabilities = std::forward<Thing>(thing).capabilities;
  out.create_affordances = std::forward<Thing>(thing).create_affordances;
  out.flow_guides = std::forward<Thing>(thing).flowGuides;
  out.label = std::forward<Thing>(thing).label;
  out.appearance = std::forward<Thing>(thing).appearance;
}

}  // namespace

Result<ResolvedDefinition> resolve(std::string_view id, const PackageSet& set) {
  return resolve_thing(id, set, [](ResolvedDefinition& out, const Document& document) {
    give_rest(out, *document.thing_type());
  });
}

Result<ResolvedDefinition> resolve(std::string_view id, PackageSet&& set) {
  return resolve_thing(id, set, [&](ResolvedDefinition& out, const Document& document) {
    give_rest(out, std::get<ThingTypeVersion>(std::move(set).take(document).take()));
  });
}

}  // namespace definition_kernel
