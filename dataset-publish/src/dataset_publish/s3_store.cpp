/*
 * Carries out object operations as signed HTTP requests to an S3-compatible service and turns
 * their outcomes into store results. `exchange` builds the request, has the IO thread run it while
 * the caller waits, then calls the operation's `interpret` back on the calling thread. Failures
 * come in two layers: the bridge to the thread can fail, or the exchange itself can end in a
 * transport error or an unsuccessful status. Immutable writes and query materialization are built
 * from these basic operations, and materialization also keeps verified downloads in the cache
 * folder under their content hash.
 */
#include "dataset_publish/s3_store.hpp"

#include <cerrno>
#include <mutex>

#include "platform/fs.hpp"
#include "platform/json_text.hpp"

namespace dataset_publish {

namespace fs = platform::fs;
using s3_http::Exchange;
using s3_http::Method;
using s3_http::Response;
using s3_http::TransportError;
using std::filesystem::path;

namespace {

ObjectStoreError s3_error(std::string message) {
  return ObjectStoreError::S3{std::move(message)};
}

ObjectStoreError bridge_error(io_bridge::Failure failure) {
  return s3_error(failure == io_bridge::Failure::thread_died ? "dataset-plane S3 IO thread died"
                                                             : "dataset-plane S3 IO reply");
}

// Accepts the whole 2xx range, so 204 succeeds while a redirect such as 307 counts as a failure.
bool succeeded(const Response& response) {
  return response.status >= 200 && response.status < 300;
}

// An absent text gives None and a present one a quoted Some, so an empty code stays distinct from
// a missing one.
std::string debug_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  std::string out = "Some(";
  platform::json_text::append_quoted(out, *text);
  return out + ")";
}

// Any answer of the service that is neither a success nor a missing object.
ObjectStoreError status_error(std::string_view operation, const Response& response,
                              const s3_http::ServiceErrorFields& fields) {
  // A 403 with code AccessDenied and no message gives "get_object status=403 code=AccessDenied
  // message= detail=Unhandled { code: Some("AccessDenied"), message: None }".
  return s3_error(std::string(operation) + " status=" + std::to_string(response.status) +
                  " code=" + fields.code.value_or("") + " message=" + fields.message.value_or("") +
                  " detail=Unhandled { code: " + debug_text(fields.code) +
                  ", message: " + debug_text(fields.message) + " }");
}

// A GetObject that did not bring the object.
ObjectStoreError map_get_err(const Exchange& exchange, std::string_view key) {
  // A transport failure has no response to inspect, so it must be handled before the body is read.
  if (!exchange) return s3_error("get_object: " + exchange.error().debug());
  auto fields = s3_http::service_error_fields(exchange->body);
  // Either sign is enough: the code in the error body, or a 404 whose body holds no readable code.
  if (fields.code == "NoSuchKey" || exchange->status == 404)
    return ObjectStoreError::NotFound{std::string(key)};
  return status_error("get_object", *exchange, fields);
}

// A HeadObject that did not find the object; NotFound means it is absent.
ObjectStoreError map_head_err(const Exchange& exchange, std::string_view key) {
  if (!exchange) return s3_error("head_object: " + exchange.error().debug());
  auto fields = s3_http::service_error_fields(exchange->body);
  // An answer to HEAD carries no body in HTTP, so in practice the status decides here rather than
  // the code.
  if (fields.code == "NotFound" || exchange->status == 404)
    return ObjectStoreError::NotFound{std::string(key)};
  return status_error("head_object", *exchange, fields);
}

// The transfer failed after a successful answer had begun: the body could not be read to the end.
bool body_broke(const Exchange& exchange) {
  // The status stays 0 when the transfer failed before the answer's head arrived, so a refused
  // connection is not a broken body, while a connection lost after a 200 is.
  return !exchange && exchange.error().status >= 200 && exchange.error().status < 300;
}

}  // namespace

// The order inside `signing_` must follow the fields of Signing, which are all strings, so a swap
// would still compile.
S3ObjectStore::S3ObjectStore(IoThread io, S3Settings settings)
    : io_(std::move(io)),
      endpoint_(std::move(settings.endpoint)),
      bucket_(std::move(settings.bucket)),
      cache_dir_(std::move(settings.cache_dir)),
      signing_{std::move(settings.region), std::move(settings.access_key_id),
               std::move(settings.secret_access_key)},
      stall_seconds_(settings.stall_seconds) {}

// The cache folder comes first, so a folder that cannot be made is reported before any thread
// starts.
StoreResult<std::shared_ptr<S3ObjectStore>> S3ObjectStore::create(S3Settings settings) {
  if (auto made = fs::create_directories(settings.cache_dir); !made)
    return std::unexpected(ObjectStoreError::Io{made.error()});
  static std::once_flag curl_ready;
  // libcurl's global setup must be finished before a handle is created. The static flag is shared
  // by all stores in the process, so concurrent calls wait for one setup instead of repeating it.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto io = IoThread::start(
      {.thread_name = std::string(s3_io_thread_name), .runtime_failure_label = "dataset-plane S3 runtime"},
      [] { return s3_http::CurlRuntime::create(); });
  if (!io) return std::unexpected(s3_error("spawn S3 IO thread: " + io.error().text));
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<S3ObjectStore>(new S3ObjectStore(std::move(*io), std::move(settings)));
}

// Callers name `T` explicitly, because it cannot be deduced from a lambda passed as a
// std::function. The definition can stay in this source file since only the members here use it.
template <class T>
StoreResult<T> S3ObjectStore::exchange(Method method, std::string_view key, std::string body,
                                       const std::function<StoreResult<T>(Exchange&)>& interpret) {
  // An empty key would name the bucket itself.
  if (key.empty()) {
    Exchange refused = std::unexpected(TransportError{.kind = TransportError::Kind::construction,
                                                      .curl_code = std::nullopt,
                                                      .message = "the object key must not be empty"});
    // The refusal goes through `interpret` like a real transport failure, so each operation words
    // it in its own way: `get` prefixes it with "get_object: ", while a put reports only its kind.
    return interpret(refused);
  }
  s3_http::Request request{.method = method,
                           .url = s3_http::object_url(endpoint_, bucket_, key),
                           .body = std::move(body),
                           .headers = {},
                           .stall_seconds = stall_seconds_};
  // The job owns its request and a copy of the signing data, so it refers to nothing in the store
  // or on the caller's stack.
  auto done = io_.block_on<Exchange>(
      [request = std::move(request), signing = signing_](s3_http::CurlRuntime& runtime) {
        return s3_http::perform(runtime, signing, request);
      });
  if (!done) return std::unexpected(bridge_error(done.error()));
  return interpret(*done);
}

StoreResult<void> S3ObjectStore::put_bytes(std::string_view key, std::string_view bytes) {
  return exchange<void>(Method::put, key, std::string(bytes), [](Exchange& done) -> StoreResult<void> {
    // Only the kind of failure: a refused write reports no status, code or detail.
    if (!done) return std::unexpected(s3_error(done.error().kind_text()));
    if (!succeeded(*done)) return std::unexpected(s3_error("service error"));
    return {};
  });
}

// The hash and size are computed from the caller's bytes, not taken from the service's answer. The
// key appears in the URI as given, without the encoding used in the request URL.
PutResult S3ObjectStore::put_result(std::string_view key, std::string_view bytes) const {
  return PutResult{
      .key = std::string(key),
      .content_hash = content_hash(bytes),
      .uri = "s3://" + bucket_ + "/" + std::string(key),
      .size = bytes.size(),
  };
}

// Sends a HEAD first, then a GET to compare if the object exists, or a PUT if it does not. An
// error from the existence check ends the call, so an unclear answer never leads to a write.
StoreResult<PutResult> S3ObjectStore::put_immutable(std::string_view key, std::string_view bytes) {
  auto found = exists(key);
  if (!found) return std::unexpected(found.error());
  if (*found) {
    auto stored = get(key);
    if (!stored) return std::unexpected(stored.error());
    if (*stored != bytes) {
      // Uses the same EEXIST error and wording as the filesystem store, so callers see one kind of
      // refusal from both.
      return std::unexpected(
          ObjectStoreError::Io{{EEXIST, "refusing to mutate immutable key " + std::string(key)}});
    }
    return put_result(key, bytes);
  }
  if (auto put = put_bytes(key, bytes); !put) return std::unexpected(put.error());
  return put_result(key, bytes);
}

StoreResult<PutResult> S3ObjectStore::put_replace(std::string_view key, std::string_view bytes) {
  if (auto put = put_bytes(key, bytes); !put) return std::unexpected(put.error());
  return put_result(key, bytes);
}

StoreResult<std::string> S3ObjectStore::get(std::string_view key) {
  return exchange<std::string>(Method::get, key, {}, [&](Exchange& done) -> StoreResult<std::string> {
    // This test must come before the general one, which would also match a broken body and report
    // it as a failed request.
    if (body_broke(done))
      return std::unexpected(s3_error("error reading the object body: " + done.error().message));
    if (!done || !succeeded(*done)) return std::unexpected(map_get_err(done, key));
    return std::move(done->body);
  });
}

// Only a missing object gives false. A 403 or a timeout stays an error, which `put_immutable`
// relies on to avoid taking it for a free key.
StoreResult<bool> S3ObjectStore::exists(std::string_view key) {
  return exchange<bool>(Method::head, key, {}, [&](Exchange& done) -> StoreResult<bool> {
    if (done && succeeded(*done)) return true;
    ObjectStoreError error = map_head_err(done, key);
    if (error.is<ObjectStoreError::NotFound>()) return false;
    return std::unexpected(std::move(error));
  });
}

std::optional<path> S3ObjectStore::local_path(std::string_view) {
  return std::nullopt;
}

// With a well-formed hash, a cached file is returned without any request. Otherwise the object is
// downloaded, hashed and stored only if the hash matches.
StoreResult<path> S3ObjectStore::materialize_for_query(std::string_view key, std::string_view expected_hash) {
  if (expected_hash.empty()) {
    return std::unexpected(ObjectStoreError::Invalid{"content_hash required to materialize S3 object"});
  }
  // Only a text of the content hash's form may name a cache file; any other text cannot match the
  // download, so it fails below without touching the cache.
  const bool cacheable = is_content_hash(expected_hash);
  const path target = cache_dir_ / std::string(cacheable ? expected_hash : "");
  // The file is not hashed again on a hit, so nothing but bytes checked against their name may be
  // written to this folder.
  if (cacheable && fs::kind_of(target)) return target;
  auto bytes = get(key);
  if (!bytes) return std::unexpected(bytes.error());
  std::string actual = content_hash(*bytes);
  // The comparison is exact: the right digest in upper case also ends here, since `content_hash`
  // gives lower-case digits.
  if (actual != expected_hash) {
    return std::unexpected(ObjectStoreError::Invalid{"content hash mismatch for " + std::string(key) +
                                                     ": catalog=" + std::string(expected_hash) +
                                                     " actual=" + actual});
  }
  // Written beside the target and renamed into place, so a reader sees no file or the whole file.
  if (auto written = fs::replace_file(target, *bytes); !written)
    return std::unexpected(ObjectStoreError::Io{written.error()});
  return target;
}

StoreResult<std::shared_ptr<ObjectStore>> open_s3_store(const S3Settings& settings) {
  auto store = S3ObjectStore::create(settings);
  if (!store) return std::unexpected(store.error());
  return std::shared_ptr<ObjectStore>(std::move(*store));
}

}  // namespace dataset_publish
