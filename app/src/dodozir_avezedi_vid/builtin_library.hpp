#pragma once
// The definition documents the program carries: the built-in definitions text and the five packs.

#include <string_view>
#include <vector>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

// The documents of a built-in definitions text: an array's elements, or a single object.
Result<std::vector<json>> load_json_builtin_docs_from(std::string_view text);
// The same for the carried text.
Result<std::vector<json>> load_json_builtin_docs();

// The built-in documents of `builtin_text`, then those of the community, pie shop, sprint delivery,
// bike shop and webshop packs; the first document of each text id wins, documents without one are
// dropped.
Result<std::vector<json>> all_std_lib_docs_from(std::string_view builtin_text);
// The library documents with the carried text; rebuilt on every call.
Result<std::vector<json>> all_std_lib_docs();

// Every FlowGuide step object whose "id" is missing, not a text or "" gets "step-{position}".
json upgrade_guide_ids(json document);

}  // namespace dodozir_avezedi_vid
