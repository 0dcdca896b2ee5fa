#pragma once
// The registry settings file, and the registry URL and token in effect.

#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

struct VeldricSettings {
  std::string registryPublishToken;  // a secret: never part of an error text or a log line
  std::string registryUrl;

  ordered_json to_json() const;
};

// The deployment's registry: fixed at build, handed in by tests.
struct RegistryDefaults {
  std::string endpoint;     // an "https://" URL without path or trailing "/"
  std::string home_domain;  // "http://" URLs of its subdomains are upgraded to "https://"

  static RegistryDefaults built_in();
};

// Trimmed, trailing "/" removed, the default endpoint when empty, "https://" when no scheme, and
// "http://" upgraded for hosts ending in "." + the home domain. Nothing else is parsed.
std::string normalize_registry_url(std::string_view text,
                                   const RegistryDefaults& defaults = RegistryDefaults::built_in());

}  // namespace dodozir_avezedi_vid
