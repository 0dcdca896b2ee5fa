/*
 * Converts rules and their enforcement levels between JSON and structs, and decides which levels
 * block. The level tables are indexed by the enumerator's value, both for printing and for
 * reading. read_rule fills a Rule through a member table that calls read_level, and write_rule
 * puts the same keys back.
 */
#include "definition_kernel/model/rule.hpp"

#include <array>

#include "definition_kernel/model/model_records.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel {

namespace rec = platform::record;

namespace {

// Both tables must keep the order of EnforcementLevel: WorkflowGuard is 4 and picks
// "workflow-guard" here and "WorkflowGuard" below. A level inserted in only one place would shift
// the texts after it.
constexpr std::array<std::string_view, 5> level_texts = {"shape", "invariant", "warning", "recommendation",
                                                         "workflow-guard"};
constexpr std::array<std::string_view, 5> level_names = {"Shape", "Invariant", "Warning", "Recommendation",
                                                         "WorkflowGuard"};

// A rule's "value" may be any JSON value.
Result<json> any_value(const json& v) {
  return v;
}

}  // namespace

bool level_blocks(EnforcementLevel level) {
  return level == EnforcementLevel::Shape || level == EnforcementLevel::Invariant;
}

std::string_view level_json_text(EnforcementLevel level) {
  return level_texts[static_cast<std::size_t>(level)];
}

std::string_view level_name(EnforcementLevel level) {
  return level_names[static_cast<std::size_t>(level)];
}

// The reader's index into level_texts is cast to the enumeration, so "warning" at index 2 becomes
// Warning.
Result<EnforcementLevel> read_level(const json& v) {
  return model_records::enum_reader<EnforcementLevel>(level_texts, rec::Context::direct)(v);
}

Result<Rule> read_rule(const json& v) {
  // Declared order: also the order of the array form.
  static const rec::Member members[] = {
      {{"rule"}, true, rec::into(&Rule::rule, rec::read_string)},
      {{"level"}, false, rec::into(&Rule::level, read_level)},
      {{"path"}, false, rec::into_optional(&Rule::path, rec::read_string)},
      {{"value"}, false, rec::into_optional(&Rule::value, any_value)},
      {{"exclusive"}, false, rec::into_optional(&Rule::exclusive, rec::read_bool)},
      {{"min"}, false, rec::into_optional(&Rule::min, rec::read_i64)},
      {{"max"}, false, rec::into_optional(&Rule::max, rec::read_i64)},
      {{"pattern"}, false, rec::into_optional(&Rule::pattern, rec::read_string)},
      {{"options"}, false, rec::into_optional(&Rule::options, rec::read_value_list)},
      {{"definition"}, false, rec::into_optional(&Rule::definition, rec::read_string)},
      {{"field"}, false, rec::into_optional(&Rule::field, rec::read_string)},
  };
  const rec::RecordShape form{.type_text = "struct Rule"};
  return rec::read_new<Rule>(v, form, members);
}

json write_rule(const Rule& rule) {
  json out = json::object();
  out["rule"] = rule.rule;
  out["level"] = level_json_text(rule.level);
  // Tests whether the optional is set, not what it holds, so an "exclusive" of false or a "min" of
  // 0 is still written.
  auto put = [&out](const char* key, const auto& member) {
    if (member) out[key] = *member;
  };
  put("path", rule.path);
  put("value", rule.value);
  put("exclusive", rule.exclusive);
  put("min", rule.min);
  put("max", rule.max);
  put("pattern", rule.pattern);
  put("options", rule.options);
  put("definition", rule.definition);
  put("field", rule.field);
  return out;
}

}  // namespace definition_kernel
