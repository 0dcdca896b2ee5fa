/*
 * Keeps each dataset's JSON document in a local file and, when a remote is set, copies it to an
 * object store. A put writes the local file first and sends those same bytes on, so the hash in
 * the history key is that of the stored text. A pull goes the other way: the remote's latest
 * document is parsed and then written locally. File, JSON and store failures all come back as
 * CatalogError, and callers tell a missing dataset from an unreadable one by its NotFound case.
 */
#include "dataset_publish/catalog.hpp"

#include <cerrno>

#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace dataset_publish {

namespace fs = platform::fs;

namespace {

std::string latest_key(std::string_view safe_id) {
  return "catalog/" + std::string(safe_id) + "/latest.json";
}

std::string history_key(std::string_view safe_id, std::string_view hash) {
  return "catalog/" + std::string(safe_id) + "/by-hash/" + std::string(hash) + ".json";
}

CatalogError io_error(fs::Error error) {
  return CatalogError::Io{std::move(error)};
}

CatalogResult<DatasetDocument> parse(std::string_view text) {
  auto document = parse_dataset_document(text);
  if (!document) return std::unexpected(CatalogError::Json{std::move(document.error())});
  return std::move(*document);
}

// The safe id names the remote folder "catalog/{safe id}/", where "", "." and ".." name no folder of
// its own; the local file would be written before the remote refuses the key.
CatalogResult<void> check_dataset_id(std::string_view dataset_id) {
  // The test is on the safe id, where no "/" is left, so a dot name matters only as the whole id:
  // ".." is refused, while "a/.." becomes "a__.." and passes.
  const std::string safe_id = catalog_safe_id(dataset_id);
  if (safe_id != "" && safe_id != "." && safe_id != "..") return {};
  std::string text = "invalid dataset id ";
  platform::json_text::append_quoted(text, dataset_id);
  text += ": it cannot name a catalog entry";
  return std::unexpected(io_error({EINVAL, std::move(text)}));
}

}  // namespace

std::string CatalogError::to_string() const {
  struct Text {
    std::string operator()(const Io& e) const { return "io: " + e.error.text; }
    std::string operator()(const Json& e) const { return "json: " + e.message; }
    std::string operator()(const NotFound& e) const { return "dataset not found: " + e.id; }
    std::string operator()(const Store& e) const { return "store: " + e.error.to_string(); }
  };
  // Text needs one overload for each alternative; a new error kind without one does not compile.
  return std::visit(Text{}, value());
}

std::string catalog_safe_id(std::string_view dataset_id) {
  std::string out;
  out.reserve(dataset_id.size());
  for (char c : dataset_id) {
    if (c == '/') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

DatasetCatalog DatasetCatalog::with_remote(std::shared_ptr<ObjectStore> remote) const {
  DatasetCatalog out = *this;
  out.remote_ = std::move(remote);
  return out;
}

// Since "/" is replaced, the file lies directly under the root: "org/runs" gives "org__runs.json",
// not a subfolder.
std::filesystem::path DatasetCatalog::path_for(std::string_view dataset_id) const {
  return root_ / (catalog_safe_id(dataset_id) + ".json");
}

CatalogResult<DatasetDocument> DatasetCatalog::get(std::string_view dataset_id) const {
  auto file = path_for(dataset_id);
  if (!fs::kind_of(file)) return std::unexpected(CatalogError::NotFound{std::string(dataset_id)});
  auto text = fs::read_file(file);
  if (!text) return std::unexpected(io_error(text.error()));
  // Checked before parsing, so bad bytes are reported as Io and not as a Json error.
  if (!platform::text::valid_utf8(*text)) {
    return std::unexpected(io_error({EILSEQ, "stream did not contain valid UTF-8"}));
  }
  return parse(*text);
}

CatalogResult<DatasetDocument> DatasetCatalog::get_or_create(std::string_view dataset_id,
                                                             std::string_view schema_version,
                                                             DatasetVisibility visibility) const {
  auto stored = get(dataset_id);
  // Only NotFound leads to a new document. Any other error is passed on, because an empty document
  // put in place of an unreadable one would lose its partition list.
  if (stored || !stored.error().is<CatalogError::NotFound>()) return stored;
  return DatasetDocument{
      .dataset_id = std::string(dataset_id),
      .schema_version = std::string(schema_version),
      .visibility = visibility,
      .partitions = {},
      .schema = std::nullopt,
  };
}

CatalogResult<std::string> DatasetCatalog::write_local(const DatasetDocument& document) const {
  if (auto usable = check_dataset_id(document.dataset_id); !usable) return std::unexpected(usable.error());
  auto file = path_for(document.dataset_id);
  // With an empty root the path is a bare file name, and there is no folder to create.
  if (file.has_parent_path()) {
    if (auto made = fs::create_directories(file.parent_path()); !made)
      return std::unexpected(io_error(made.error()));
  }
  std::string bytes = write_dataset_document(document);
  if (auto written = fs::replace_file(file, bytes); !written)
    return std::unexpected(io_error(written.error()));
  return bytes;
}

CatalogResult<void> DatasetCatalog::put(const DatasetDocument& document) const {
  auto bytes = write_local(document);
  if (!bytes) return std::unexpected(bytes.error());
  if (!remote_) return {};
  std::string safe_id = catalog_safe_id(document.dataset_id);
  // History goes before latest, so if this write fails the remote's latest document is still the
  // previous one. The local file has already been replaced by then, even though the caller gets an
  // error.
  if (auto kept = remote_->put_immutable(history_key(safe_id, content_hash(*bytes)), *bytes); !kept) {
    return std::unexpected(CatalogError::Store{kept.error()});
  }
  if (auto replaced = remote_->put_replace(latest_key(safe_id), *bytes); !replaced) {
    return std::unexpected(CatalogError::Store{replaced.error()});
  }
  return {};
}

CatalogResult<std::optional<DatasetDocument>> DatasetCatalog::pull_remote(std::string_view dataset_id) const {
  if (!remote_) return std::nullopt;
  auto bytes = remote_->get(latest_key(catalog_safe_id(dataset_id)));
  if (!bytes) {
    // A dataset that the remote does not hold yet is no failure; the local file stays as it is.
    if (bytes.error().is<ObjectStoreError::NotFound>()) return std::nullopt;
    return std::unexpected(CatalogError::Store{bytes.error()});
  }
  // Parsing comes before the write, so a malformed remote document never replaces the local one.
  // What is written is the parsed document serialized again, without keys outside the model.
  auto document = parse(*bytes);
  if (!document) return std::unexpected(document.error());
  if (auto written = write_local(*document); !written) return std::unexpected(written.error());
  return std::optional<DatasetDocument>(std::move(*document));
}

CatalogResult<void> DatasetCatalog::pull_known() const {
  for (auto id : {marketplace_listings_dataset_id, workflow_runs_dataset_id}) {
    // An empty pull counts as success and the loop goes on. If the second dataset fails, the first
    // one's new local file stays.
    if (auto pulled = pull_remote(id); !pulled) return std::unexpected(pulled.error());
  }
  return {};
}

}  // namespace dataset_publish
