/*
 * Stores objects as plain files below a bucket folder and holds the key, hash and error helpers
 * that other stores can share. Every filesystem operation first passes its key through
 * `object_path`, which refuses keys that could leave the folder. Immutable writes rely on
 * exclusive creation and fall back to comparing bytes when the file is already there, while
 * replacing writes overwrite it. Both kinds of write describe their result through `write_result`.
 */
#include "dataset_publish/store.hpp"

#include <cerrno>

#include "platform/digest.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace dataset_publish {

namespace fs = platform::fs;
using std::filesystem::path;

namespace {

ObjectStoreError io_error(fs::Error error) {
  return ObjectStoreError::Io{std::move(error)};
}

// Keys may contain "/", so the folders between the bucket and the file may not exist yet.
fs::Status create_parent(const path& object) {
  if (!object.has_parent_path()) return {};
  return fs::create_directories(object.parent_path());
}

// The stored object must hold exactly `bytes`; it is never rewritten.
StoreResult<PutResult> compare_stored(std::string_view key, std::string_view bytes, const path& object) {
  // Equal bytes count as a successful put, which makes repeating an immutable write harmless.
  // Different bytes give EEXIST and leave the file as it is.
  auto stored = fs::read_file(object);
  if (!stored) return std::unexpected(io_error(stored.error()));
  if (*stored != bytes) {
    return std::unexpected(io_error({EEXIST, "refusing to mutate immutable key " + std::string(key)}));
  }
  return write_result(key, bytes, object);
}

}  // namespace

std::string ObjectStoreError::to_string() const {
  // The visitor has one overload per alternative, so adding an error kind without its text fails
  // to compile.
  struct Text {
    std::string operator()(const Io& e) const { return "io: " + e.error.text; }
    std::string operator()(const NotFound& e) const { return "object not found: " + e.key; }
    std::string operator()(const S3& e) const { return "s3: " + e.message; }
    std::string operator()(const Invalid& e) const { return e.message; }
  };
  return std::visit(Text{}, value());
}

std::string content_hash(std::string_view bytes) {
  return platform::digest::sha256_hex(bytes);
}

bool is_content_hash(std::string_view text) {
  // The length and the lower-case digits must match what `content_hash` produces. A text that
  // passes holds no "/" or ".", so it is always a single plain file name.
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

StoreResult<void> check_object_key(std::string_view key) {
  // A leading "/" matters because joining an absolute path to the root would discard the root. A
  // NUL would cut the name short at the system call.
  bool inside = !key.empty() && key.front() != '/' && key.find('\0') == std::string_view::npos;
  // Checks each level between slashes. For "a/../b" it accepts "a", then stops at ".."; a name
  // such as "..a" passes because only whole levels are compared. The bound includes `key.size()`,
  // so the empty level after a trailing "/" is visited too.
  for (std::size_t start = 0; inside && start <= key.size();) {
    std::size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view level = key.substr(start, end - start);
    inside = level != "." && level != "..";
    start = end + 1;
  }
  if (inside) return {};
  std::string message = "invalid object key ";
  // Quoting keeps control characters or a NUL in the key from garbling the message.
  platform::json_text::append_quoted(message, key);
  message += ": keys must be relative paths that stay inside the bucket";
  return std::unexpected(ObjectStoreError::Invalid{std::move(message)});
}

PutResult write_result(std::string_view key, std::string_view bytes, const path& object) {
  return PutResult{
      .key = std::string(key),
      .content_hash = content_hash(bytes),
      .uri = "file://" + platform::text::utf8_lossy(object.native()),
      .size = bytes.size(),
  };
}

FsObjectStore::FsObjectStore(path root, std::string bucket)
    : root_(std::move(root)), bucket_(std::move(bucket)) {}

// Joins the parts only after the key check, so every path built here lies textually below the
// bucket folder.
StoreResult<path> FsObjectStore::object_path(std::string_view key) const {
  if (auto checked = check_object_key(key); !checked) return std::unexpected(checked.error());
  return root_ / bucket_ / path(key);
}

// The early look avoids creating folders or a file when the object exists, but it does not decide
// the race between writers; the exclusive creation below does.
StoreResult<PutResult> FsObjectStore::put_immutable(std::string_view key, std::string_view bytes) {
  auto object = object_path(key);
  if (!object) return std::unexpected(object.error());
  if (fs::kind_of(*object)) return compare_stored(key, bytes, *object);
  if (auto made = create_parent(*object); !made) return std::unexpected(io_error(made.error()));
  // Exclusive creation keeps a concurrent writer of the same new key from replacing this object.
  if (auto created = fs::create_exclusive(*object, bytes); !created) {
    // Another writer created the file after the first look. If it stored the same bytes, both
    // writers succeed.
    if (created.error().code == EEXIST) return compare_stored(key, bytes, *object);
    return std::unexpected(io_error(created.error()));
  }
  return write_result(key, bytes, *object);
}

// Writes without looking at the stored bytes, so the last writer wins.
StoreResult<PutResult> FsObjectStore::put_replace(std::string_view key, std::string_view bytes) {
  auto object = object_path(key);
  if (!object) return std::unexpected(object.error());
  if (auto made = create_parent(*object); !made) return std::unexpected(io_error(made.error()));
  if (auto written = fs::replace_file(*object, bytes); !written)
    return std::unexpected(io_error(written.error()));
  return write_result(key, bytes, *object);
}

StoreResult<std::string> FsObjectStore::get(std::string_view key) {
  auto object = object_path(key);
  if (!object) return std::unexpected(object.error());
  // Checked before reading so that a missing object is reported as NotFound rather than as an I/O
  // error.
  if (!fs::kind_of(*object)) return std::unexpected(ObjectStoreError::NotFound{std::string(key)});
  auto bytes = fs::read_file(*object);
  if (!bytes) return std::unexpected(io_error(bytes.error()));
  return std::move(*bytes);
}

StoreResult<bool> FsObjectStore::exists(std::string_view key) {
  auto object = object_path(key);
  // An invalid key makes the left side false, so this function answers false and never returns an
  // error.
  return object && fs::kind_of(*object).has_value();
}

// Gives the place where the object would be, without checking that a file exists there.
std::optional<path> FsObjectStore::local_path(std::string_view key) {
  auto object = object_path(key);
  if (!object) return std::nullopt;
  return std::move(*object);
}

// Returns the stored file itself, not a copy, so whoever reads it must not change it. The expected
// hash is not compared here.
StoreResult<path> FsObjectStore::materialize_for_query(std::string_view key, std::string_view) {
  auto object = object_path(key);
  if (!object) return std::unexpected(object.error());
  if (!fs::kind_of(*object)) return std::unexpected(ObjectStoreError::NotFound{std::string(key)});
  return std::move(*object);
}

}  // namespace dataset_publish
