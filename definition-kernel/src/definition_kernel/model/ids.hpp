/*
 * Declares the value types for versions and package ids, whose parse and to_string convert from
 * and to text, while coordinate leaves the version out.
 */
#pragma once
// Package ids ("@namespace/name@1.2.0") and version specs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

struct VersionSpec {
  std::uint64_t major = 0;
  std::optional<std::uint64_t> minor;  // absent: any
  std::optional<std::uint64_t> patch;  // absent: any

  static Result<VersionSpec> parse(std::string_view text);
  std::string to_string() const;
  // An absent component equals only another absent one: "1" and "1.x" compare equal, "1" and "1.0"
  // do not.
  friend bool operator==(const VersionSpec&, const VersionSpec&) = default;
};

struct PackageId {
  std::string namespace_;
  std::string name;
  VersionSpec version;

  static Result<PackageId> parse(std::string_view text);
  // "@" namespace "/" name
  std::string coordinate() const;
  std::string to_string() const;
  friend bool operator==(const PackageId&, const PackageId&) = default;
};

}  // namespace definition_kernel
