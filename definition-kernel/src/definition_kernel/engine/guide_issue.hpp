#pragma once
// One problem found in a thing type's FlowGuides or fields; shown as path, ": " and message.

#include <string>

#include "platform/text.hpp"

namespace definition_kernel {

struct GuideIssue {
  std::string path;
  std::string message;

  // The path is a guide's id, quoted from the document like the ids in the message.
  std::string to_string() const { return platform::text::excerpt(path) + ": " + message; }

  friend bool operator==(const GuideIssue&, const GuideIssue&) = default;
};

}  // namespace definition_kernel
