#include "dodozir_avezedi_vid/document_commands.hpp"

#include "definition_kernel/model/canonical.hpp"

namespace dodozir_avezedi_vid {

CommandResult canonical_hash(const json& document) { return definition_kernel::content_hash(document); }

}  // namespace dodozir_avezedi_vid
