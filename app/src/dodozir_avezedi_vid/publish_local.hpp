#pragma once
// Local publishing: a submitted document becomes an immutable package envelope.

#include <optional>
#include <string>
#include <vector>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

struct PublishResult {
  std::string id;
  std::string contentHash;
  bool technicallyVerified = false;
  std::vector<std::string> missingDeps;
  std::vector<std::string> guideIssues;  // always empty: guide issues stop a publish
  std::optional<std::string> orvaneExportPath;
  std::optional<std::string> bumpedFrom;

  // Compact form in declared order; absent orvaneExportPath and bumpedFrom are left out.
  ordered_json to_json() const;
};

// A publish failure. The refusal to overwrite an existing package has its own kind, so that callers
// never need to search the text (which may quote the user's own data).
struct PublishLocalError {
  enum class Kind { already_exists, failed };
  Kind kind = Kind::failed;
  std::string text;

  bool already_exists() const { return kind == Kind::already_exists; }
  const std::string& to_string() const { return text; }
};

// The document under its free id, and the base id when the version had to be bumped.
struct FreePackageId {
  json document;
  std::optional<std::string> bumpedFrom;
};

}  // namespace dodozir_avezedi_vid
