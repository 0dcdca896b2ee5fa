/*
 * Checks field values against the shapes and rules of their resolved fields and collects the
 * mismatches as violations. The entry points run a FieldChecker per field, which walks the value's
 * shape first and then applies the rules in order. Most rule kinds have a helper that returns a
 * message when the rule is broken and nothing when it holds or does not apply; pattern rules add
 * their own violation because a refused pattern is reported at another level. The checkers of one
 * validate_thing call share a pattern cache and a report, so a pattern used by several fields is
 * compiled once.
 */
#include "definition_kernel/engine/validate.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/engine/inventory.hpp"
#include "definition_kernel/engine/timestamp_form.hpp"
#include "definition_kernel/engine/unicode_regex.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace definition_kernel {
namespace {

bool matches_kind(const json& value, Shape::Kind kind) {
  switch (kind) {
    case Shape::Kind::Null:
      return value.is_null();
    case Shape::Kind::Boolean:
      return value.is_boolean();
    case Shape::Kind::Integer:
      // True for signed and unsigned integers but not for floats: a value held as 3.0 fails here,
      // while Decimal takes both 3 and 3.0.
      return value.is_number_integer();
    case Shape::Kind::Decimal:
      return value.is_number();
    case Shape::Kind::String:
    case Shape::Kind::ThingReference:
      return value.is_string();
    case Shape::Kind::Timestamp:
      return value.is_string() && is_timestamp(value.get_ref<const std::string&>());
    case Shape::Kind::Record:
      return value.is_object();
    case Shape::Kind::List:
      return value.is_array();
  }
  return false;
}

// Blank text counts as empty, but false, 0, [] and {} count as present.
bool is_blank_or_absent(const json* value) {
  if (value == nullptr || value->is_null()) return true;
  return value->is_string() && platform::text::is_blank(value->get_ref<const std::string&>());
}

// The value a rule looks at: the whole value for no path, "" or "$"; otherwise members followed
// one "."-separated name at a time, empty names included.
const json* rule_target(const json* value, const std::optional<std::string>& path) {
  if (!path || path->empty() || *path == "$") return value;
  std::string_view rest = *path;
  // For "a.b" the first pass follows "a" and leaves "b", which the second pass follows before the
  // break. Anything but an object on the way gives a null pointer, so list elements cannot be
  // reached; a member holding JSON null is returned as a real target.
  while (value != nullptr) {
    auto dot = rest.find('.');
    std::string_view name = rest.substr(0, dot);
    if (!value->is_object()) return nullptr;
    auto it = value->find(name);
    value = it == value->end() ? nullptr : &*it;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return value;
}

double as_f64(const json& number) {
  // The unsigned test must come first: is_number_integer also holds for unsigned values, and
  // reading one above the int64 maximum as signed would change its value.
  if (number.is_number_unsigned()) return static_cast<double>(number.get<std::uint64_t>());
  if (number.is_number_integer()) return static_cast<double>(number.get<std::int64_t>());
  return number.get<double>();
}

std::string display_label(const ResolvedField& field) {
  if (field.label) {
    auto trimmed = platform::text::trim(*field.label);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return field.field_id;
}

// Text is measured in code points, lists by elements and records by members. Other kinds, JSON
// null included, have no length and pass.
std::optional<std::string> length_problem(const Rule& rule, const json* target) {
  if (target == nullptr) return std::nullopt;
  std::int64_t length;
  if (target->is_string()) {
    length =
        static_cast<std::int64_t>(platform::text::code_point_count(target->get_ref<const std::string&>()));
  } else if (target->is_array() || target->is_object()) {
    length = static_cast<std::int64_t>(target->size());
  } else {
    return std::nullopt;
  }
  // Both limits are inclusive: with min 2 and max 5, lengths 2 and 5 pass and 1 gets the first
  // message.
  if (rule.min && length < *rule.min) return "length must be at least " + std::to_string(*rule.min);
  if (rule.max && length > *rule.max) return "length must be at most " + std::to_string(*rule.max);
  return std::nullopt;
}

// "minimum" (at_least) and "maximum".
std::optional<std::string> bound_problem(const Rule& rule, const json* target, bool at_least) {
  if (target == nullptr || !target->is_number() || !rule.value || !rule.value->is_number())
    return std::nullopt;
  double x = as_f64(*target);
  double bound = as_f64(*rule.value);
  bool exclusive = rule.exclusive.value_or(false);
  // A minimum of 5 lets 5 pass (5 < 5 is false), but an exclusive one refuses it (5 <= 5 is true).
  bool broken = at_least ? (exclusive ? x <= bound : x < bound) : (exclusive ? x >= bound : x > bound);
  if (!broken) return std::nullopt;
  return std::string(at_least ? "must be at least " : "must be at most ") +
         platform::text::excerpt(platform::json_text::format_plain_decimal(bound, false)) +
         (exclusive ? " (exclusive)" : "");
}

// Comparison goes by canonical_eq, which keeps number kinds apart: the option 1 does not admit
// 1.0. An empty option list refuses any target that is present, JSON null included.
std::optional<std::string> one_of_problem(const Rule& rule, const json* target) {
  if (target == nullptr || !rule.options) return std::nullopt;
  for (const auto& option : *rule.options) {
    if (canonical_eq(option, *target)) return std::nullopt;
  }
  return "value is not one of the allowed options";
}

// An absent target passes, but a present one fails when the other field has no value or the rule
// names no field. The other field's whole value is compared, without any path.
std::optional<std::string> field_equals_problem(const Rule& rule, const json* target,
                                                const FieldValues& values) {
  if (target == nullptr) return std::nullopt;
  if (rule.field) {
    auto other = values.find(*rule.field);
    if (other != values.end() && canonical_eq(other->second, *target)) return std::nullopt;
  }
  return "must equal field '" + (rule.field ? platform::text::excerpt(*rule.field) : std::string("?")) + "'";
}

// The member an inventory-delta field may leave empty: its amount.
std::string amount_path(const ResolvedField& field) {
  for (const auto& capability : field.capabilities) {
    if (capability.capability != "measured-value") continue;
    auto it = capability.params.find("amountPath");
    if (it != capability.params.end() && it->is_string()) return it->get<std::string>();
    // The first "measured-value" capability decides: without a text "amountPath" there, later ones
    // are not consulted and the default name applies.
    break;
  }
  return "amount";
}

// An empty value passes here, leaving that case to a "required" rule. The path is used as a single
// member name and is not split at dots, unlike in rule_target. A value that is not an object is
// treated as lacking the member.
std::optional<std::string> record_field_problem(const Rule& rule, const ResolvedField& field,
                                                const json* value) {
  if (is_blank_or_absent(value)) return std::nullopt;
  // The conditional produces a temporary string, which this const reference keeps alive until the
  // function returns.
  const std::string& member = rule.path ? *rule.path : std::string();
  if (value->is_object()) {
    auto it = value->find(member);
    if (it != value->end() && !it->is_null()) return std::nullopt;
  }
  if (inventory_delta_capability(field.capabilities) != nullptr && member == amount_path(field))
    return std::nullopt;
  return "record field '" + platform::text::excerpt(member) + "' is required";
}

// Holds only references and pointers to what the caller passes, so those must outlive it.
class FieldChecker {
 public:
  FieldChecker(const ResolvedField& field, const json* value, const FieldValues& values,
               PatternCache& patterns, std::vector<Violation>& out)
      : field_(field), value_(value), values_(values), patterns_(patterns), out_(out) {}

  void run() {
    // A missing value and JSON null both skip the shape check; only the rules can object to them.
    if (value_ != nullptr && !value_->is_null()) {
      auto shape = shape_violations(field_.field_id, *value_, field_.shape);
      out_.insert(out_.end(), std::make_move_iterator(shape.begin()), std::make_move_iterator(shape.end()));
    }
    // Rules run even after shape violations, so their helpers must cope with values of the wrong
    // kind.
    for (const auto& rule : field_.rules) check(rule);
  }

 private:
  void check(const Rule& rule) {
    const json* target = rule_target(value_, rule.path);
    const std::string& kind = rule.rule;
    std::optional<std::string> message;
    if (kind == "required") {
      // This looks at the whole field value, so a path on the rule is reported but does not narrow
      // the test.
      if (is_blank_or_absent(value_))
        message = platform::text::excerpt(display_label(field_)) + " is required";
    } else if (kind == "length") {
      message = length_problem(rule, target);
    } else if (kind == "one-of") {
      message = one_of_problem(rule, target);
    } else if (kind == "minimum" || kind == "maximum") {
      message = bound_problem(rule, target, kind == "minimum");
    } else if (kind == "pattern") {
      check_pattern(rule, target);
    } else if (kind == "field-equals") {
      message = field_equals_problem(rule, target, values_);
    } else if (kind == "record-field-required") {
      message = record_field_problem(rule, field_, value_);
    }
    if (message) add(rule, rule.level, std::move(*message));
  }

  void check_pattern(const Rule& rule, const json* target) {
    if (target == nullptr || !target->is_string() || !rule.pattern) return;
    const re2::RE2* compiled = patterns_.compiled(*rule.pattern);
    if (compiled == nullptr) {
      // The rule is at fault here rather than the value, so the level is Warning whatever the rule
      // asks for. It is reported only when there is text to test.
      add(rule, EnforcementLevel::Warning,
          "rule has an invalid regular expression: /" + platform::text::excerpt(*rule.pattern) + "/");
    } else if (!search(*compiled, target->get_ref<const std::string&>())) {
      add(rule, rule.level, "must match pattern /" + platform::text::excerpt(*rule.pattern) + "/");
    }
  }

  void add(const Rule& rule, EnforcementLevel level, std::string message) {
    out_.push_back({field_.field_id, rule.path, rule.rule, level, std::move(message)});
  }

  const ResolvedField& field_;
  const json* value_;
  const FieldValues& values_;
  PatternCache& patterns_;
  std::vector<Violation>& out_;
};

}  // namespace

std::vector<Violation> shape_violations(std::string_view location, const json& value, const Shape& shape) {
  std::vector<Violation> out;
  // Depth first without recursion, so a deep value cannot exhaust the stack.
  std::vector<std::tuple<std::string, const json*, const Shape*>> pending;
  pending.emplace_back(std::string(location), &value, &shape);
  while (!pending.empty()) {
    // The entry is moved out before the pop because the pushes below may reallocate the vector.
    auto [where, v, s] = std::move(pending.back());
    pending.pop_back();
    if (!matches_kind(*v, s->kind)) {
      out.push_back({std::move(where), std::nullopt, "shape", EnforcementLevel::Shape,
                     "value does not match shape " + std::string(shape_kind_text(s->kind))});
      // Children of a mismatched value are not visited, so it yields a single violation.
      continue;
    }
    auto first_child = pending.size();
    if (s->kind == Shape::Kind::Record) {
      for (const auto& [name, member_shape] : s->fields) {
        auto it = v->find(name);
        // Missing and null members pass, and members the shape does not declare are never looked
        // at.
        if (it == v->end() || it->is_null()) continue;
        pending.emplace_back(where.empty() ? name : where + "." + name, &*it, &member_shape);
      }
    } else if (s->kind == Shape::Kind::List && s->items) {
      for (std::size_t i = 0; i < v->size(); ++i) {
        // Unlike record members, null elements are checked too. Under "lines", the first element
        // is located at "lines[0]" and its member at "lines[0].amount".
        pending.emplace_back(where + "[" + std::to_string(i) + "]", &(*v)[i], s->items.get());
      }
    }
    // The stack is popped from its end, so the children just pushed are reversed to come out in
    // their original order; earlier entries stay put.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first_child), pending.end());
  }
  return out;
}

ValidationReport validate_field(const ResolvedField& field, const json* value, const FieldValues& values) {
  PatternCache patterns;
  ValidationReport report;
  FieldChecker(field, value, values, patterns, report.violations).run();
  return report;
}

// Goes by the definition's fields, so a value stored under an id the definition lacks yields no
// violation of its own.
ValidationReport validate_thing(const FieldValues& values, const ResolvedDefinition& definition) {
  PatternCache patterns;
  ValidationReport report;
  for (const auto& field : definition.fields) {
    auto it = values.find(field.field_id);
    FieldChecker(field, it == values.end() ? nullptr : &it->second, values, patterns, report.violations)
        .run();
  }
  return report;
}

}  // namespace definition_kernel
