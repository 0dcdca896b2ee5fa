#pragma once
// Rules about a FormBox that form derivation, guide validation and sessions all ask: what its label
// names, whether a reference points into its own guide, which field an id names, and which
// violations stop a commit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/engine/validate.hpp"
#include "definition_kernel/model/known_ref.hpp"

namespace definition_kernel {

// Whether the trimmed, ASCII-lower-cased label is `word` alone or `word` followed by a space and more
// ("Publish", "publish now"; not "publishing"). An absent label names nothing.
bool label_names(const std::optional<std::string>& label, std::string_view word);
// Whether the reference points into this same process and guide (process "self", flow empty or
// "*"): only those can be checked against the thing's own fields.
bool refers_to_own_guide(const KnownRef& ref);
// The field with the id, or null.
const ResolvedField* find_field(const std::vector<ResolvedField>& fields, std::string_view id);
// The violations that stop a commit, in their order.
std::vector<Violation> only_blocking(std::vector<Violation> violations);

}  // namespace definition_kernel
