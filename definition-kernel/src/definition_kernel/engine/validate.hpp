#pragma once
// Field and thing validation: values checked against their fields' shapes and rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/model/field_values.hpp"
#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/model/rule.hpp"
#include "definition_kernel/model/shape.hpp"

namespace definition_kernel {

struct Violation {
  // The field's id; for a shape violation the location of the offending value ("lines[0].amount").
  std::string field_id;
  std::optional<std::string> path;  // the rule's "path" as written
  std::string rule;                 // the rule's kind, or "shape"
  EnforcementLevel level = EnforcementLevel::Shape;
  std::string message;

  friend bool operator==(const Violation&, const Violation&) = default;
};

struct ValidationReport {
  std::vector<Violation> violations;  // in the order found

  friend bool operator==(const ValidationReport&, const ValidationReport&) = default;
};

// Every field of the definition, in field order, with the value stored under its id.
ValidationReport validate_thing(const FieldValues& values, const ResolvedDefinition& definition);
// The field's shape violations first, then at most one violation per rule, in rule order. A null
// `value` means the field has no value (unlike a JSON null).
ValidationReport validate_field(const ResolvedField& field, const json* value, const FieldValues& values);
// Depth first: record members by name, list elements by index.
std::vector<Violation> shape_violations(std::string_view location, const json& value, const Shape& shape);

}  // namespace definition_kernel
