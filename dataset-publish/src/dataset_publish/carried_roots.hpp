#pragma once
// The root certificates the S3-compatible object store trusts for HTTPS, compiled into the program.

#include <string_view>

namespace dataset_publish {

// One PEM text: a few comment lines, then ISRG Root X1 and ISRG Root X2.
std::string_view carried_roots_pem();

}  // namespace dataset_publish
