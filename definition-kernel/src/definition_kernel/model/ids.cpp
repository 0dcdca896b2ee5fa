/*
 * Converts versions and package ids between text and values. PackageId::parse cuts the trimmed
 * text at its separators and hands what follows the last "@" to VersionSpec::parse, which splits
 * at dots and reads the parts as numbers or wildcards. A failure comes back as error text in the
 * Result, and the first one found ends the parse.
 */
#include "definition_kernel/model/ids.hpp"

#include <limits>
#include <vector>

#include "platform/text.hpp"

namespace definition_kernel {

namespace {

// ASCII digits with at most one leading "+", leading zeros allowed; must fit 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying, because unsigned arithmetic would wrap silently. With
    // n at 1844674407370955161 the digit 5 still fits and gives 18446744073709551615, while 6
    // lowers the limit to 1844674407370955160 and is refused.
    if (n > (max - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// "<message> '<text>'": every parse error quotes the trimmed text it was given, cut when long.
std::unexpected<std::string> fail(std::string_view message, std::string_view text) {
  std::string out(message);
  out.append(" '").append(platform::text::excerpt(text)).append("'");
  return std::unexpected(std::move(out));
}

bool is_wildcard(std::string_view s) {
  return s == "*" || s == "x" || s == "X";
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and the empty minor is refused later.
// Even empty text yields one part, so parts[0] exists for the caller.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dot = s.find('.', start);
    // For the last part dot is npos, and substr clamps the oversized count to the end of the text.
    parts.push_back(s.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// A minor or patch component: a wildcard is absent.
Result<std::optional<std::uint64_t>> parse_optional_component(std::string_view part, std::string_view which,
                                                              std::string_view text) {
  // A success that holds an empty optional, which the caller can tell apart from a failed parse.
  if (is_wildcard(part)) return std::optional<std::uint64_t>{};
  auto n = parse_number(part);
  if (!n) return fail("invalid " + std::string(which) + " version in", text);
  return n;
}

}  // namespace

Result<VersionSpec> VersionSpec::parse(std::string_view text) {
  const std::string_view t = platform::text::trim(text);
  if (t.empty()) return std::unexpected(std::string("empty version"));
  const auto parts = split_dots(t);

  if (is_wildcard(parts[0])) return fail("major version cannot be a wildcard in", t);
  auto major = parse_number(parts[0]);
  if (!major) return fail("invalid major version in", t);
  VersionSpec spec;
  spec.major = *major;
  if (parts.size() > 1) {
    auto minor = parse_optional_component(parts[1], "minor", t);
    if (!minor) return std::unexpected(std::move(minor.error()));
    spec.minor = *minor;
  }
  if (parts.size() > 2) {
    auto patch = parse_optional_component(parts[2], "patch", t);
    if (!patch) return std::unexpected(std::move(patch.error()));
    spec.patch = *patch;
  }
  // Checked last, so a bad earlier component wins: "1.y.3.4" is reported for its minor version.
  if (parts.size() > 3) return fail("too many version components in", t);
  return spec;
}

std::string VersionSpec::to_string() const {
  if (!minor) return std::to_string(major);
  if (!patch) return std::to_string(major) + "." + std::to_string(*minor);
  return std::to_string(major) + "." + std::to_string(*minor) + "." + std::to_string(*patch);
}

Result<PackageId> PackageId::parse(std::string_view text) {
  const std::string_view t = platform::text::trim(text);
  if (!t.starts_with('@')) return fail("package id must start with '@':", t);
  const auto slash = t.find('/', 1);
  if (slash == std::string_view::npos) return fail("package id missing '/namespace' separator:", t);
  const auto at = t.rfind('@');
  if (at < slash) return fail("package id missing '@version':", t);
  const auto namespace_ = t.substr(1, slash - 1);
  const auto name = t.substr(slash + 1, at - slash - 1);
  if (namespace_.empty() || name.empty()) return fail("package id has empty namespace or name:", t);
  auto version = VersionSpec::parse(t.substr(at + 1));
  if (!version) return std::unexpected(std::move(version.error()));
  return PackageId{std::string(namespace_), std::string(name), *version};
}

std::string PackageId::coordinate() const {
  return "@" + namespace_ + "/" + name;
}

std::string PackageId::to_string() const {
  return coordinate() + "@" + version.to_string();
}

}  // namespace definition_kernel
