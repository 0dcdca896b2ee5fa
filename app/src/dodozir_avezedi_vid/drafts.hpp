#pragma once
// Drafts: one file per draft in "drafts", at most one draft per package family.

#include <optional>
#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

struct DraftDocument {
  std::string draftId;
  std::string packageId;
  json document;
  std::string updatedAt;  // whole seconds since the epoch, compared as text

  ordered_json to_json() const;
};

struct DraftSummary {
  std::string draftId;
  std::string packageId;
  std::optional<std::string> label;
  std::string updatedAt;

  ordered_json to_json() const;
};

// Reads a draft file's text. Type errors name "struct DraftDocument".
Result<DraftDocument> parse_draft(std::string_view text);
// The draft file's text: pretty, keys in declared order, the document with sorted keys.
std::string draft_file_text(const DraftDocument& draft);

// The family key: the coordinate ("@ns/name") of a parsable id, else the trimmed text up to its last
// "@" when that "@" is not the first character, else the trimmed text.
std::string package_family_id(std::string_view package_id);

// The draft's file in `drafts_dir`. Ids that would not name a file directly in that folder ("", ".",
// "..", or holding "/", "\" or NUL) are refused with a text quoting the id.
Result<fs::path> draft_path(const fs::path& drafts_dir, std::string_view draft_id);

}  // namespace dodozir_avezedi_vid
