#pragma once
// The dataset document: one dataset's id, schema version, visibility, partitions and optional
// schema, and its JSON form (pretty, keys in declared order, no line end after the closing brace).

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataset_publish {

enum class DatasetVisibility { PublicRead, OrgPrivate };

// "public-read", "org-private".
std::string_view to_text(DatasetVisibility visibility);
// "PublicRead", "OrgPrivate".
std::string_view debug_name(DatasetVisibility visibility);

struct PartitionMeta {
  std::string key;     // within the dataset: "{day}/{batch id}"
  std::string s3_uri;  // the uri of the put that stored the batch
  std::uint64_t row_count = 0;
  std::optional<std::string> min_ts;
  std::optional<std::string> max_ts;
  std::string content_hash;
  friend bool operator==(const PartitionMeta&, const PartitionMeta&) = default;
};

struct DatasetDocument {
  std::string dataset_id;
  std::string schema_version;
  DatasetVisibility visibility = DatasetVisibility::PublicRead;
  std::vector<PartitionMeta> partitions;
  std::optional<nlohmann::json> schema;
  friend bool operator==(const DatasetDocument&, const DatasetDocument&) = default;
};

// Reads a document text; the error is the JSON reader's message.
std::expected<DatasetDocument, std::string> parse_dataset_document(std::string_view text);
std::string write_dataset_document(const DatasetDocument& document);

}  // namespace dataset_publish
