#pragma once
// References to already known values, shown in a FormBox or used to prefill its fields.

#include <cstdint>
#include <optional>
#include <string>

#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

enum class KnownFreshness : std::uint8_t { Live, Copied };

struct KnownRef {
  std::string process;
  std::string flow;
  std::string field;
  std::optional<std::string> path;
  KnownFreshness freshness = KnownFreshness::Copied;

  friend bool operator==(const KnownRef&, const KnownRef&) = default;
};

struct KnownPrefill {
  std::string target;
  KnownRef from;
  bool onlyIfEmpty = true;

  friend bool operator==(const KnownPrefill&, const KnownPrefill&) = default;
};

// Both are read in the nested context (elements of a step's "show" and "prefill").
Result<KnownRef> read_known_ref(const json& v);
Result<KnownPrefill> read_known_prefill(const json& v);
json write_known_ref(const KnownRef& ref);
json write_known_prefill(const KnownPrefill& prefill);

}  // namespace definition_kernel
