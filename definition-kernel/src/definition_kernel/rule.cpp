/*
 * Converts rules and their enforcement levels between JSON and C++ values. Levels go through two
 * parallel text tables indexed by the enum's numeric value: reading turns a table position into
 * the enum, and writing turns the enum back into a position. read_rule fills a Rule through a
 * member table, and write_rule produces an object that leaves out unset members.
 */
#include "definition_kernel/rule.hpp"

#include <array>

#include "platform/json_record.hpp"

namespace definition_kernel {

namespace rec = platform::record;

namespace {

// The order must follow the enumerators of EnforcementLevel, and both tables must agree: "warning"
// is at index 2, so it reads as the enumerator with value 2, whose name is then "Warning". A new
// level needs an entry at the same position in each.
constexpr std::array<std::string_view, 5> level_texts = {"shape", "invariant", "warning", "recommendation",
                                                         "workflow-guard"};
constexpr std::array<std::string_view, 5> level_names = {"Shape", "Invariant", "Warning", "Recommendation",
                                                         "WorkflowGuard"};

// A rule's "value" may be any JSON value; null means absent.
Result<std::optional<json>> read_optional_value(const json& v) {
  // Without this case a null would be kept as a set optional holding JSON null, and write_rule
  // would write the key out again.
  if (v.is_null()) return std::optional<json>{};
  return std::optional<json>{v};
}

}  // namespace

bool level_blocks(EnforcementLevel level) {
  // A level not listed here does not block, and that includes one added to the enum later.
  return level == EnforcementLevel::Shape || level == EnforcementLevel::Invariant;
}

std::string_view level_json_text(EnforcementLevel level) {
  // There is no range check: the level must be one of the five enumerators, with values 0 to 4.
  return level_texts[static_cast<std::size_t>(level)];
}

std::string_view level_name(EnforcementLevel level) {
  return level_names[static_cast<std::size_t>(level)];
}

Result<EnforcementLevel> read_level(const json& v) {
  auto index = rec::read_unit_enum(v, level_texts, rec::Context::direct);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<EnforcementLevel>(*index);
}

Result<Rule> read_rule(const json& v) {
  Rule rule;
  // The inner lambda refers to the field itself, not to this helper's parameter. The fields belong
  // to `rule`, which is declared before the table and so outlives it.
  auto optional_string = [](std::optional<std::string>& target) {
    return [&target](const json& m) { return rec::assign(target, rec::read_optional_string(m)); };
  };
  auto optional_i64 = [](std::optional<std::int64_t>& target) {
    return [&target](const json& m) { return rec::assign(target, rec::read_optional(m, rec::read_i64)); };
  };
  // Declared order: also the order of the array form.
  const rec::Member members[] = {
      {{"rule"}, true, [&](const json& m) { return rec::assign(rule.rule, rec::read_string(m)); }},
      {{"level"}, false, [&](const json& m) { return rec::assign(rule.level, read_level(m)); }},
      {{"path"}, false, optional_string(rule.path)},
      {{"value"}, false, [&](const json& m) { return rec::assign(rule.value, read_optional_value(m)); }},
      {{"exclusive"},
       false,
       [&](const json& m) { return rec::assign(rule.exclusive, rec::read_optional(m, rec::read_bool)); }},
      {{"min"}, false, optional_i64(rule.min)},
      {{"max"}, false, optional_i64(rule.max)},
      {{"pattern"}, false, optional_string(rule.pattern)},
      {{"options"},
       false,
       [&](const json& m) { return rec::assign(rule.options, rec::read_optional(m, rec::read_value_list)); }},
      {{"definition"}, false, optional_string(rule.definition)},
      {{"field"}, false, optional_string(rule.field)},
  };
  rec::RecordShape form;
  form.type_text = "struct Rule";
  // The number is the count of entries in the table above and has to change along with it.
  form.length_text = "struct Rule with 11 elements";
  if (auto read = rec::read_record(v, form, members); !read) return std::unexpected(std::move(read.error()));
  return rule;
}

json write_rule(const Rule& rule) {
  json out = json::object();
  out["rule"] = rule.rule;
  // The level is written even if the rule was read from a text without one, so reading and writing
  // back can add this key.
  out["level"] = level_json_text(rule.level);
  auto put = [&out](const char* key, const auto& member) {
    // The test asks whether the optional is set, not what it holds: an exclusive of false or a min
    // of 0 is still written.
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
