#pragma once
// One problem found in a thing type's FlowGuides or fields; shown as path, ": " and message.

#include <string>

namespace definition_kernel {

struct GuideIssue {
  std::string path;
  std::string message;

  friend bool operator==(const GuideIssue&, const GuideIssue&) = default;
};

}  // namespace definition_kernel
