/*
 * Turns a span of workflow-run rows into one newline-delimited JSON object, stores it and adds a
 * partition entry for it to the dataset's catalog document. Every row is serialized before the
 * store is called, so a bad row writes nothing. The store comes before the catalog because the
 * entry needs the uri and hash the store returns. If a catalog step then fails, the stored object
 * remains without an entry from this call.
 */
#include "dataset_publish/publish.hpp"

#include <algorithm>

#include "platform/digest.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace dataset_publish {

namespace {

// Batch lines must be valid JSON texts, so every text field must be UTF-8.
std::expected<void, std::string> append_member(std::string& out, std::string_view key,
                                               std::string_view value) {
  // Checked before the first append, so a refused value adds nothing of its member. The key is
  // written below without escaping and must be plain text.
  if (!platform::text::valid_utf8(value))
    return std::unexpected("invalid UTF-8 in `" + std::string(key) + "`");
  out += '"';
  out += key;
  out += "\":";
  platform::json_text::append_quoted(out, value);
  return {};
}

}  // namespace

std::string PublishError::to_string() const {
  struct Text {
    std::string operator()(const Store& e) const { return "store: " + e.error.to_string(); }
    std::string operator()(const Catalog& e) const { return "catalog: " + e.error.to_string(); }
    std::string operator()(const Json& e) const { return "json: " + e.message; }
    std::string operator()(const Invalid& e) const { return e.message; }
  };
  // std::visit needs an overload for every alternative, so a new error type does not compile until
  // Text handles it.
  return std::visit(Text{}, value());
}

std::expected<void, std::string> append_row_line(std::string& out, const AnalyticsWorkflowRunRow& row) {
  std::size_t start = out.size();
  // Cuts the buffer back to its length at entry: if earlier rows fill 120 bytes and this row's
  // status is invalid, the buffer ends at 120 again, with no half-written object.
  auto fail = [&](std::string message) {
    out.resize(start);
    return std::unexpected(std::move(message));
  };
  out += '{';
  if (auto ok = append_member(out, "run_id", row.run_id); !ok) return fail(ok.error());
  out += ',';
  if (auto ok = append_member(out, "definition_id", row.definition_id); !ok) return fail(ok.error());
  out += ",\"definition_version\":";
  out += std::to_string(row.definition_version);
  out += ',';
  if (auto ok = append_member(out, "started_ts", row.started_ts); !ok) return fail(ok.error());
  // The comma belongs to the optional member, so an absent value leaves neither key nor stray
  // comma.
  if (row.completed_ts) {
    out += ',';
    if (auto ok = append_member(out, "completed_ts", *row.completed_ts); !ok) return fail(ok.error());
  }
  out += ',';
  if (auto ok = append_member(out, "status", row.status); !ok) return fail(ok.error());
  if (row.form_box_id) {
    out += ',';
    if (auto ok = append_member(out, "form_box_id", *row.form_box_id); !ok) return fail(ok.error());
  }
  if (row.form_status) {
    out += ',';
    if (auto ok = append_member(out, "form_status", *row.form_status); !ok) return fail(ok.error());
  }
  out += "}\n";
  return {};
}

std::string day_folder(std::string_view started_ts) {
  // "2026-07-21T10:00:00Z" gives "2026-07-21"; nine bytes or fewer give "unknown".
  if (started_ts.size() < 10) return "unknown";
  // A cut inside a character leaves an incomplete sequence at the end of the ten bytes.
  std::string_view day = started_ts.substr(0, 10);
  if (!platform::text::valid_utf8(day)) return "unknown";
  return std::string(day);
}

std::expected<PutResult, PublishError> Publisher::publish_workflow_runs(
    std::span<const AnalyticsWorkflowRunRow> rows) const {
  // The first row and the minimum and maximum are dereferenced below, so at least one row is
  // required.
  if (rows.empty()) return std::unexpected(PublishError::Invalid{"no workflow run rows"});
  // A fresh id per call means that publishing the same rows twice makes two objects and two
  // partitions.
  std::string batch_id = platform::digest::uuid_v4();
  // The first row alone picks the folder; a batch that crosses midnight stays under that day,
  // while min_ts and max_ts give its real span.
  std::string day = day_folder(rows.front().started_ts);
  std::string key = std::string(workflow_runs_dataset_id) + "/" + day + "/" + batch_id + ".ndjson";

  std::string bytes;
  for (const auto& row : rows) {
    if (auto ok = append_row_line(bytes, row); !ok) return std::unexpected(PublishError::Json{ok.error()});
  }
  auto stored = store->put_immutable(key, bytes);
  if (!stored) return std::unexpected(PublishError::Store{stored.error()});

  auto document = catalog.get_or_create(workflow_runs_dataset_id, "1", DatasetVisibility::OrgPrivate);
  if (!document) return std::unexpected(PublishError::Catalog{document.error()});
  // Timestamps compare as text, which matches time order only while the rows share one format.
  // With a single row both ends are that row.
  auto [earliest, latest] = std::ranges::minmax_element(
      rows, [](const auto& a, const auto& b) { return a.started_ts < b.started_ts; });
  document->partitions.push_back(PartitionMeta{
      .key = day + "/" + batch_id,
      .s3_uri = stored->uri,
      .row_count = rows.size(),
      .min_ts = earliest->started_ts,
      .max_ts = latest->started_ts,
      .content_hash = stored->content_hash,
  });
  if (auto put = catalog.put(*document); !put) return std::unexpected(PublishError::Catalog{put.error()});
  return std::move(*stored);
}

}  // namespace dataset_publish
