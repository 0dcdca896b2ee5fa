#pragma once
// Rules: declarative constraints on a field, and how strongly a broken rule counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/result.hpp"


namespace definition_kernel {

enum class EnforcementLevel : std::uint8_t { Shape, Invariant, Warning, Recommendation, WorkflowGuard };

// Shape and Invariant block a step; the others only inform.
bool level_blocks(EnforcementLevel level);
// "shape", "invariant", "warning", "recommendation", "workflow-guard".
std::string_view level_json_text(EnforcementLevel level);
// The debug name: "Shape", "Invariant", "Warning", "Recommendation", "WorkflowGuard".
std::string_view level_name(EnforcementLevel level);

struct Rule {
  std::string rule;
  EnforcementLevel level = EnforcementLevel::Invariant;
  std::optional<std::string> path;
  std::optional<json> value;
  std::optional<bool> exclusive;
  std::optional<std::int64_t> min;
  std::optional<std::int64_t> max;
  std::optional<std::string> pattern;
  std::optional<std::vector<json>> options;
  std::optional<std::string> definition;
  std::optional<std::string> field;

  friend bool operator==(const Rule& a, const Rule& b) {
    return std::tie(a.rule, a.level, a.path, a.exclusive, a.min, a.max, a.pattern, a.definition, a.field) ==
               std::tie(b.rule, b.level, b.path, b.exclusive, b.min, b.max, b.pattern, b.definition,
                        b.field) &&
           same_canonical_text(a.value, b.value) && same_canonical_text(a.options, b.options);
  }
};

Result<EnforcementLevel> read_level(const json& v);
Result<Rule> read_rule(const json& v);
json write_rule(const Rule& rule);

}  // namespace definition_kernel
