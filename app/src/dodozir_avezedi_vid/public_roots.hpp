#pragma once
// The public root certificate authorities the registry client trusts for HTTPS, compiled into the
// program when it is built; the operating system's store is never consulted.

#include <cstddef>
#include <string_view>

namespace dodozir_avezedi_vid {

// One PEM text holding every root certificate.
std::string_view public_roots_pem();
// How many certificates that text holds, counted when the program was built.
std::size_t public_root_count();

}  // namespace dodozir_avezedi_vid
