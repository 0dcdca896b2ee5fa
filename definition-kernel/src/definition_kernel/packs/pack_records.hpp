#pragma once
// The records that every carried pack text shares, their readers, and the reading of a carried text
// into its pack record.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/model/result.hpp"
#include "platform/json_record.hpp"
#include "platform/json_text.hpp"

namespace definition_kernel {

using DuplicateKeys = platform::json_text::DuplicateKeys;

// The "pack" object of every pack text.
struct PackMeta {
  std::string id;
  std::string label;
  std::optional<std::string> description;

  friend bool operator==(const PackMeta&, const PackMeta&) = default;
};

// One commodity of a pack's commodity table.
struct CommodityRow {
  std::string slug;
  std::string label;
  std::string category;
  std::string defaultUnit;
  std::vector<std::string> allowedUnits;
  std::optional<std::string> defaultPackaging;
  std::optional<std::vector<std::string>> allowedPackaging;
  bool mediumOfExchange = false;
  std::optional<std::string> externalId;

  friend bool operator==(const CommodityRow&, const CommodityRow&) = default;
};

// One unit of measure or packaging of the community unit table.
struct UnitSeed {
  std::string symbol;
  std::string label;
  std::optional<std::string> unitRole;
  std::optional<std::string> dimension;
  std::optional<std::string> omUnitIdentifier;
  std::optional<double> toBaseFactor;
  std::optional<std::string> description;

  friend bool operator==(const UnitSeed&, const UnitSeed&) = default;
};

// One row of a pack's "rootProcessThings".
struct RootProcessRow {
  std::string definitionId;
  std::string label;

  friend bool operator==(const RootProcessRow&, const RootProcessRow&) = default;
};

// Readers of one record from an object (keys in any order, unknown keys skipped, optional members
// absent or null) or from an array listing every member in declared order. `duplicates` holds the
// keys the text repeated (platform::json_text::parse_tracking_duplicates), or is null.
Result<PackMeta> read_pack_meta(const json& v, const DuplicateKeys* duplicates);
Result<CommodityRow> read_commodity_row(const json& v, const DuplicateKeys* duplicates);
Result<UnitSeed> read_unit_seed(const json& v, const DuplicateKeys* duplicates);
Result<RootProcessRow> read_root_process_row(const json& v, const DuplicateKeys* duplicates);

// Reads `members` of a pack record (object or array form) and then hands out `record`, which the
// members' readers fill. `type_text` is "struct X"; pack records have no member defaults, so an
// array must list every member.
template <class T>
Result<T> read_pack_record(const json& v, std::string_view type_text, const DuplicateKeys* duplicates,
                           std::span<const platform::record::Member> members, T& record);

template <class T>
using PackReader = Result<T> (*)(const json& v, const DuplicateKeys* duplicates);

// A JSON array of records, each read with `read`; the first row that does not read fails the list.
template <class T>
Result<std::vector<T>> read_rows(const json& v, const DuplicateKeys* duplicates, PackReader<T> read);

// A member table entry's reader that stores a list of pack rows into `target`.
template <class T>
std::function<platform::record::Status(const json&)> rows_into(std::vector<T>& target,
                                                               const DuplicateKeys* duplicates,
                                                               PackReader<T> read) {
  return [&target, duplicates, read](const json& x) {
    return platform::record::assign(target, read_rows(x, duplicates, read));
  };
}

namespace pack_text {

// Parses a whole pack text (text after the value is refused, repeated keys are tracked) and reads
// it with `read`. The error is the parser's (with line and column) or the reader's.
template <class T>
Result<T> read(std::string_view text, PackReader<T> read);

// A defect in the data the program carries: writes `message` to the error stream and aborts.
[[noreturn]] void defect(std::string_view message);

// The record of a carried text; a text that does not read is a defect:
// "embedded {file_name} must be valid: {error}".
template <class T>
T read_carried(std::string_view file_name, std::string_view text, PackReader<T> read);

}  // namespace pack_text

// ---- templates --------------------------------------------------------------------------------

template <class T>
Result<T> read_pack_record(const json& v, std::string_view type_text, const DuplicateKeys* duplicates,
                           std::span<const platform::record::Member> members, T& record) {
  const platform::record::RecordShape shape{
      .type_text = type_text, .array_needs_all = true, .duplicates = duplicates};
  return platform::record::read_into(v, shape, members, record);
}

template <class T>
Result<std::vector<T>> read_rows(const json& v, const DuplicateKeys* duplicates, PackReader<T> read) {
  if (!v.is_array()) return std::unexpected(platform::record::invalid_type(v, "a sequence"));
  std::vector<T> rows;
  rows.reserve(v.size());
  for (const auto& element : v) {
    auto row = read(element, duplicates);
    if (!row) return std::unexpected(std::move(row.error()));
    rows.push_back(std::move(*row));
  }
  return rows;
}

template <class T>
Result<T> pack_text::read(std::string_view text, PackReader<T> read) {
  auto parsed = platform::json_text::parse_tracking_duplicates(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return read(parsed->value, &parsed->duplicates);
}

template <class T>
T pack_text::read_carried(std::string_view file_name, std::string_view text, PackReader<T> read) {
  auto record = pack_text::read(text, read);
  if (!record) defect("embedded " + std::string(file_name) + " must be valid: " + record.error());
  return std::move(*record);
}

}  // namespace definition_kernel
