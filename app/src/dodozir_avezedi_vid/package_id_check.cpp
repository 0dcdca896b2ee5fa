#include "dodozir_avezedi_vid/package_id_check.hpp"

#include <algorithm>

namespace dodozir_avezedi_vid {

namespace {

bool usable_segment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  return std::ranges::none_of(segment,
                              [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '/' || c == '\\'; });
}

}  // namespace

std::expected<void, std::string> check_package_id_segments(const definition_kernel::PackageId& id,
                                                           std::string_view text) {
  if (usable_segment(id.namespace_) && usable_segment(id.name)) return {};
  return std::unexpected("package id '" + std::string(text) +
                         "' cannot name a file or a URL: its namespace and name must not be \".\" or "
                         "\"..\" nor hold \"/\", \"\\\" or a control character");
}

}  // namespace dodozir_avezedi_vid
