#include "dataset_publish/s3_store.hpp"

namespace dataset_publish {

// This build has no S3-compatible client yet; a configured endpoint is refused when the plane opens.
std::expected<std::shared_ptr<ObjectStore>, ObjectStoreError> open_s3_store(const S3Settings&) {
  return std::unexpected(
      ObjectStoreError::S3{"the S3-compatible object store is not available in this build"});
}

}  // namespace dataset_publish
