// Feeds arbitrary JSON to validation and to dependency resolution. An object with "shape" and
// "rules" becomes a field whose "value" is validated (with "values" as the thing's values); an
// array becomes a package set whose every id is walked and resolved. Neither may crash or hang,
// and the walks must agree with each other.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/engine/technically_verify.hpp"
#include "definition_kernel/engine/timestamp_form.hpp"
#include "definition_kernel/engine/validate.hpp"
#include "fuzz_check.hpp"
#include "platform/json_text.hpp"

namespace {

namespace dk = definition_kernel;
using dk::json;

const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void check_field(const json& v) {
  const json* shape_json = member(v, "shape");
  const json* rules_json = member(v, "rules");
  if (shape_json == nullptr || rules_json == nullptr || !rules_json->is_array()) return;
  auto shape = dk::read_shape(*shape_json);
  if (!shape) return;
  dk::ResolvedField field{.field_id = "f", .shape = std::move(*shape)};
  for (const auto& rule_json : *rules_json) {
    auto rule = dk::read_rule(rule_json);
    if (rule) field.rules.push_back(std::move(*rule));
  }
  dk::FieldValues values;
  if (const json* given = member(v, "values"); given != nullptr && given->is_object()) {
    for (const auto& [key, value] : given->items()) values.emplace(key, value);
  }
  // The field's value is also the thing's value under its id, as validate_thing takes it.
  const json* value = member(v, "value");
  if (value != nullptr) {
    values.insert_or_assign("f", *value);
  } else {
    values.erase("f");
  }
  auto report = dk::validate_field(field, value, values);
  dk::ResolvedDefinition definition{.id = "@fuzz/thing@1.0.0", .fields = {field}};
  require(dk::validate_thing(values, definition) == report, "a thing of one field reports as the field");
  if (value != nullptr && value->is_string()) (void)dk::is_timestamp(value->get_ref<const std::string&>());
}

void check_set(const json& v) {
  if (!v.is_array()) return;
  auto set = dk::package_set_from_json(std::vector<json>(v.begin(), v.end()));
  if (!set) return;
  for (const auto& document : set->documents()) {
    const std::string& id = document.id();
    auto missing = dk::missing_dependencies(id, *set);
    auto closed = dk::closure(id, *set);
    require(closed.has_value() == missing.empty(), "closure fails exactly when something is missing");
    if (closed) {
      require(!closed->empty() && closed->size() <= set->documents().size(),
              "closure holds each document once");
    } else {
      require(closed.error() == missing, "closure reports the missing ids");
    }
    auto verified = dk::technically_verify(id, *set);
    if (!missing.empty())
      require(!verified && verified.error().size() == missing.size(), "one text per missing id");
    (void)dk::resolve(id, *set);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = platform::json_text::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  if (parsed->is_object()) check_field(*parsed);
  check_set(*parsed);
  return 0;
}
