#pragma once
// Definition documents: thing types and field profiles.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/flow_guide.hpp"
#include "definition_kernel/model/rule.hpp"
#include "definition_kernel/model/shape.hpp"

namespace definition_kernel {

struct Capability {
  std::string capability;
  json params = json::object();  // every other key of the capability object, as read

  friend bool operator==(const Capability& a, const Capability& b) {
    return a.capability == b.capability && same_canonical_text(a.params, b.params);
  }
};

struct CreateAffordance {
  std::string id;
  std::optional<std::string> label;

  friend bool operator==(const CreateAffordance&, const CreateAffordance&) = default;
};

struct ThingAppearance {
  std::vector<std::string> title;
  std::vector<std::string> subtitle;

  friend bool operator==(const ThingAppearance&, const ThingAppearance&) = default;
};

struct FieldDef {
  std::string fieldId;
  std::optional<std::string> uses;
  std::optional<Shape> shape;
  std::vector<Rule> rules;
  std::vector<Capability> capabilities;
  std::optional<std::vector<json>> options;
  std::optional<bool> required;
  std::optional<std::string> label;
  std::optional<std::string> help;

  friend bool operator==(const FieldDef& a, const FieldDef& b) {
    return std::tie(a.fieldId, a.uses, a.shape, a.rules, a.capabilities, a.required, a.label, a.help) ==
               std::tie(b.fieldId, b.uses, b.shape, b.rules, b.capabilities, b.required, b.label, b.help) &&
           same_canonical_text(a.options, b.options);
  }
};

struct ThingTypeVersion {
  std::string id;
  std::vector<FieldDef> fields;
  std::vector<Capability> capabilities;
  std::vector<CreateAffordance> create_affordances;
  std::vector<FlowGuide> flowGuides;
  std::optional<std::string> label;
  std::optional<ThingAppearance> appearance;

  friend bool operator==(const ThingTypeVersion&, const ThingTypeVersion&) = default;
};

struct FieldProfileVersion {
  std::string id;
  Shape shape;
  std::vector<Rule> rules;
  std::vector<Capability> capabilities;
  std::optional<std::string> label;
  std::optional<std::string> help;

  friend bool operator==(const FieldProfileVersion&, const FieldProfileVersion&) = default;
};

class Document {
 public:
  using Variant = std::variant<ThingTypeVersion, FieldProfileVersion>;

  // The only way to make a Document. Errors: "document must be a JSON object", "document is neither
  // a Thing type (has `fields`) nor a field profile (has `shape`)", "invalid Thing type version: {}",
  // "invalid field profile: {}".
  static Result<Document> from_json(const json& v);

  const Variant& value() const { return value_; }
  const ThingTypeVersion* thing_type() const { return std::get_if<ThingTypeVersion>(&value_); }
  const FieldProfileVersion* field_profile() const { return std::get_if<FieldProfileVersion>(&value_); }
  const std::string& id() const;
  // The value, taken out of a document that is not needed afterwards.
  Variant take() && { return std::move(value_); }

 private:
  explicit Document(Variant v) : value_(std::move(v)) {}
  Variant value_;
};

json write_thing_type(const ThingTypeVersion& thing);
json write_field_def(const FieldDef& field);
json write_capability(const Capability& capability);

}  // namespace definition_kernel
