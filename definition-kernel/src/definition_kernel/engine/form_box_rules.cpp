/*
 * Stateless helpers on FormBox labels, references, fields and violations that answer from their
 * arguments alone; surrounding blanks in a label or reference do not change the answer.
 */
#include "definition_kernel/engine/form_box_rules.hpp"

#include "definition_kernel/engine/form.hpp"
#include "platform/text.hpp"

namespace definition_kernel {

using platform::text::trim;

bool label_names(const std::optional<std::string>& label, std::string_view word) {
  if (!label) return false;
  const std::string lower = platform::text::ascii_lower(trim(*label));
  return lower.starts_with(word) && (lower.size() == word.size() || lower[word.size()] == ' ');
}

bool refers_to_own_guide(const KnownRef& ref) {
  const std::string_view flow = trim(ref.flow);
  return trim(ref.process) == "self" && (flow.empty() || flow == "*");
}

// The pointer is into `fields`, so it lasts no longer than that vector's elements stay in place.
// With duplicate ids the first one is found.
const ResolvedField* find_field(const std::vector<ResolvedField>& fields, std::string_view id) {
  for (const auto& field : fields)
    if (field.field_id == id) return &field;
  return nullptr;
}

std::vector<Violation> only_blocking(std::vector<Violation> violations) {
  std::erase_if(violations, [](const Violation& v) { return !violation_blocks_commit(v); });
  return violations;
}

}  // namespace definition_kernel
