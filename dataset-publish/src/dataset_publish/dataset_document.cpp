/*
 * Converts dataset documents between JSON text and structs. Reading is driven by member tables
 * that tie each key to a field and say whether it is required; the duplicate keys found while
 * parsing are handed down to the nested partitions as well. Writing adds keys in a fixed order to
 * ordered_json, so equal documents give equal bytes, which matters because the catalog names its
 * history copies by the hash of this text.
 */
#include "dataset_publish/dataset_document.hpp"

#include <array>

#include "platform/json_record.hpp"
#include "platform/json_text.hpp"

namespace dataset_publish {

namespace record = platform::record;
using nlohmann::json;
using nlohmann::ordered_json;
using platform::json_text::DuplicateKeys;

namespace {

// The order is a rule: read_visibility and to_text both take index 0 as PublicRead, so swapping
// the texts would turn public datasets private and the reverse.
constexpr std::array<std::string_view, 2> visibility_texts = {"public-read", "org-private"};

record::Result<PartitionMeta> read_partition(const json& value, const DuplicateKeys& duplicates) {
  PartitionMeta p;
  // The rows write straight into p, so p must outlive the table. The two timestamps may be
  // missing, which matches partition_json leaving them out.
  const record::Member members[] = {
      {{"key"}, true, record::into(p.key, record::read_string)},
      {{"s3_uri"}, true, record::into(p.s3_uri, record::read_string)},
      {{"row_count"}, true, record::into(p.row_count, record::read_u64)},
      {{"min_ts"}, false, record::into(p.min_ts, record::read_optional_string)},
      {{"max_ts"}, false, record::into(p.max_ts, record::read_optional_string)},
      {{"content_hash"}, true, record::into(p.content_hash, record::read_string)},
  };
  const record::RecordShape shape{
      .type_text = "struct PartitionMeta",
      .duplicates = &duplicates,
      .unknown_key = nullptr,  // keys outside the model are ignored
  };
  return record::read_into(value, shape, members, p);
}

record::Status read_visibility(const json& value, DatasetVisibility& out) {
  auto index = record::read_unit_enum(value, visibility_texts, record::Context::direct);
  if (!index) return std::unexpected(index.error());
  out = *index == 0 ? DatasetVisibility::PublicRead : DatasetVisibility::OrgPrivate;
  return {};
}

record::Result<DatasetDocument> read_document(const json& value, const DuplicateKeys& duplicates) {
  DatasetDocument d;
  // Binds the duplicates record, since the list reader passes each element's value alone.
  auto partition = [&](const json& v) { return read_partition(v, duplicates); };
  const record::Member members[] = {
      {{"dataset_id"}, true, record::into(d.dataset_id, record::read_string)},
      {{"schema_version"}, true, record::into(d.schema_version, record::read_string)},
      {{"visibility"}, true, [&](const json& v) { return read_visibility(v, d.visibility); }},
      {{"partitions"}, false, record::into_list(d.partitions, partition)},
      {{"schema"},
       false,
       [&](const json& v) {
         // A null schema and a missing one both end as no schema, and the writer then omits the
         // key.
         if (v.is_null()) {
           d.schema.reset();
         } else {
           d.schema = v;
         }
         return record::Status{};
       }},
  };
  const record::RecordShape shape{
      .type_text = "struct DatasetDocument",
      .duplicates = &duplicates,
      .unknown_key = nullptr,  // keys outside the model are ignored
  };
  return record::read_into(value, shape, members, d);
}

ordered_json partition_json(const PartitionMeta& p) {
  ordered_json out = ordered_json::object();
  out["key"] = p.key;
  out["s3_uri"] = p.s3_uri;
  out["row_count"] = p.row_count;
  // An absent time is left out and not written as null, so the text and its hash depend on which
  // times are set.
  if (p.min_ts) out["min_ts"] = *p.min_ts;
  if (p.max_ts) out["max_ts"] = *p.max_ts;
  out["content_hash"] = p.content_hash;
  return out;
}

}  // namespace

std::string_view to_text(DatasetVisibility visibility) {
  // The view points into a constant array and stays valid for the whole run.
  return visibility_texts[visibility == DatasetVisibility::PublicRead ? 0 : 1];
}

std::string_view debug_name(DatasetVisibility visibility) {
  return visibility == DatasetVisibility::PublicRead ? "PublicRead" : "OrgPrivate";
}

// Text that is not JSON and JSON of the wrong shape both come back as a message, with no partly
// filled document.
std::expected<DatasetDocument, std::string> parse_dataset_document(std::string_view text) {
  auto parsed = platform::json_text::parse_tracking_duplicates(text);
  if (!parsed) return std::unexpected(parsed.error());
  return read_document(parsed->value, parsed->duplicates);
}

std::string write_dataset_document(const DatasetDocument& document) {
  ordered_json out = ordered_json::object();
  out["dataset_id"] = document.dataset_id;
  out["schema_version"] = document.schema_version;
  out["visibility"] = to_text(document.visibility);
  ordered_json partitions = ordered_json::array();
  // Partitions keep their order, so the same partitions in another order give other bytes and
  // another hash.
  for (const auto& p : document.partitions) partitions.push_back(partition_json(p));
  out["partitions"] = std::move(partitions);
  if (document.schema) out["schema"] = ordered_json(*document.schema);
  return platform::json_text::write_pretty(out);
}

}  // namespace dataset_publish
