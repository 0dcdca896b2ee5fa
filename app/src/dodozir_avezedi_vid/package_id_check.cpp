/*
 * Decides whether a parsed package id can serve as a file name and a URL segment by testing its
 * namespace and its name separately.
 */
#include "dodozir_avezedi_vid/package_id_check.hpp"

#include <algorithm>

#include "dodozir_avezedi_vid/store_files.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace {

bool names_one_segment(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  // The parameter is unsigned so that UTF-8 bytes from 0x80 up do not turn negative where char is
  // signed and get refused as below 0x20.
  return std::ranges::none_of(part,
                              [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7f; });
}

}  // namespace

std::expected<void, std::string> check_package_id_segments(const definition_kernel::PackageId& id,
                                                           std::string_view text) {
  if (names_one_segment(id.namespace_) && names_one_segment(id.name)) return {};
  return std::unexpected("package id '" + platform::text::excerpt(text) +
                         "' cannot name a file or a URL: its namespace and name must not be empty, \".\" or "
                         "\"..\", nor hold \"/\", \"\\\" or a control character");
}

}  // namespace dodozir_avezedi_vid
