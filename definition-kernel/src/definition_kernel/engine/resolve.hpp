#pragma once
// Package sets and dependency resolution: fields resolved against the profiles they use.

#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "definition_kernel/model/document.hpp"

namespace definition_kernel {

// Documents in insertion order, their ids unique. A set may start from another one that never
// changes (the carried library, read once per process), whose documents it reads in place rather
// than copying them; inserting a document with the id of one of those puts the new one in its place.
// A document may also be shared with whoever read it (a cache of read files), which the set then
// keeps alive.
class PackageSet {
 public:
  PackageSet() = default;
  explicit PackageSet(std::shared_ptr<const PackageSet> base);

  const Document* find(std::string_view id) const;
  void insert(Document document);
  void insert(std::shared_ptr<const Document> document);
  auto documents() const { return std::views::transform(slots_, &PackageSet::document_in); }
  // The set's `document`, moved out when the set holds its own copy, copied when it is another's.
  Document take(const Document& document) &&;

 private:
  friend Result<PackageSet> package_set_from_json(const std::vector<json>& values);

  // A base's document, the set's own, or one shared with its reader.
  using Slot = std::variant<const Document*, Document, std::shared_ptr<const Document>>;
  static const Document& document_in(const Slot& slot);
  void put(Slot slot);

  std::shared_ptr<const PackageSet> base_;  // keeps the documents read in place alive
  std::vector<Slot> slots_;
};

struct ResolvedField {
  std::string field_id;
  Shape shape;
  std::vector<Rule> rules;
  std::vector<Capability> capabilities;
  std::optional<std::string> label;
  std::optional<std::string> help;
  std::optional<std::string> profile_id;

  friend bool operator==(const ResolvedField&, const ResolvedField&) = default;
};

struct ResolvedDefinition {
  std::string id;
  std::vector<ResolvedField> fields;
  std::vector<Capability> capabilities;
  std::vector<CreateAffordance> create_affordances;
  std::vector<FlowGuide> flow_guides;
  std::optional<std::string> label;
  std::optional<ThingAppearance> appearance;

  friend bool operator==(const ResolvedDefinition&, const ResolvedDefinition&) = default;
};

Result<PackageSet> package_set_from_json(const std::vector<json>& values);
std::vector<std::string> direct_dependencies(const Document& document);
void push_unique(std::vector<std::string>& list, const std::string& text);
std::vector<std::string> missing_dependencies(std::string_view id, const PackageSet& set);
// The root's document first, then in visiting order; or the missing ids.
std::expected<std::vector<Document>, std::vector<std::string>> closure(std::string_view id,
                                                                       const PackageSet& set);
Result<ResolvedDefinition> resolve(std::string_view id, const PackageSet& set);
// The same, taking the thing's guides and other parts out of a set that is not needed afterwards
// instead of copying them.
Result<ResolvedDefinition> resolve(std::string_view id, PackageSet&& set);

}  // namespace definition_kernel
