#pragma once
// Package ids become file names and URL path segments; this is the one test of whether a parsed id
// can name either without reaching somewhere else.

#include <expected>
#include <string>
#include <string_view>

#include "definition_kernel/model/ids.hpp"

namespace dodozir_avezedi_vid {

// Refuses a namespace or name that is empty, "." or "..", or holds "/", "\" or a control
// character; the error quotes `text`, the id as it was given (made valid UTF-8).
std::expected<void, std::string> check_package_id_segments(const definition_kernel::PackageId& id,
                                                           std::string_view text);

}  // namespace dodozir_avezedi_vid
