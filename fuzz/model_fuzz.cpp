// Feeds arbitrary text to the JSON parser and every parsed value to every model reader. Readers must
// answer with a value or an error text; what they read must write back to something that reads the
// same. Add a new reader to `checks`.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/document.hpp"
#include "definition_kernel/model/ids.hpp"
#include "definition_kernel/model/rule.hpp"
#include "definition_kernel/model/shape.hpp"
#include "fuzz_check.hpp"
#include "platform/json_text.hpp"

namespace {

namespace dk = definition_kernel;
using dk::json;

void check_shape(const json& v) {
  auto shape = dk::read_shape(v);
  if (!shape) return;
  require(dk::read_shape(dk::write_shape(*shape)) == *shape, "shape reads back as written");
}

void check_rule(const json& v) {
  auto rule = dk::read_rule(v);
  if (!rule) return;
  require(dk::read_rule(dk::write_rule(*rule)) == *rule, "rule reads back as written");
}

void check_level(const json& v) {
  (void)dk::read_level(v);
}

void check_canonical(const json& v) {
  const std::string text = dk::canonical_json(v);
  auto again = platform::json_text::parse(text);
  require(again.has_value(), "canonical text parses");
  require(dk::canonical_eq(*again, v), "canonical text reads back equal");
  require(dk::canonical_json(*again) == text, "canonical text is stable");
  (void)dk::content_hash(v);
  (void)platform::json_text::write_pretty(v);
}

void check_ids(const json& v) {
  if (!v.is_string()) return;
  const auto& text = v.get_ref<const json::string_t&>();
  if (auto id = dk::PackageId::parse(text))
    require(dk::PackageId::parse(id->to_string()).has_value(), "id reparses");
  if (auto spec = dk::VersionSpec::parse(text))
    require(dk::VersionSpec::parse(spec->to_string()).has_value(), "version reparses");
}

// A thing type must read back from its written value and from that value's text as the same record,
// and reading must leave its input as it was.
void check_document(const json& v) {
  const json before = v;
  auto document = dk::Document::from_json(v);
  require(v == before, "reading leaves the document unchanged");
  if (!document) return;
  const auto* thing = document->thing_type();
  if (thing == nullptr) return;
  const json written = dk::write_thing_type(*thing);
  auto again = dk::Document::from_json(written);
  require(again.has_value() && again->thing_type() != nullptr, "written thing type reads");
  require(*again->thing_type() == *thing, "thing type reads back as written");
  auto text = platform::json_text::parse(platform::json_text::write_compact(written));
  require(text.has_value(), "written thing type text parses");
  auto from_text = dk::Document::from_json(*text);
  require(from_text.has_value() && from_text->thing_type() != nullptr && *from_text->thing_type() == *thing,
          "thing type text reads back as written");
}

using Check = void (*)(const json&);
constexpr Check checks[] = {check_shape, check_rule, check_level, check_canonical, check_ids, check_document};

void check_all(const json& v) {
  for (Check check : checks) check(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = platform::json_text::parse_tracking_duplicates(text);
  if (!parsed) return 0;
  const json& root = parsed->value;
  check_all(root);
  // Readers are mostly reached one level down (a document's members, a list's elements).
  if (root.is_structured())
    for (const auto& child : root) check_all(child);
  return 0;
}
