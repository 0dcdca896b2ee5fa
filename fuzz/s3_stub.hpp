#pragma once
// An S3-compatible service on 127.0.0.1 for the router fuzz target: it keeps every object put to it by
// its request target (path-style, so "/bucket/key") and answers the three requests the object store
// sends (PUT, GET, HEAD) as a real service does, a missing object with 404 and NoSuchKey. Signatures
// are not checked: the store's signing has tests of its own.

#include <map>
#include <mutex>
#include <string>

#include "loopback_http.hpp"

namespace s3_stub {

class S3Stub {
 public:
  std::string url() const { return server_.url(); }

 private:
  loopback::Reply serve(const loopback::Request& request) {
    std::lock_guard lock(mutex_);
    if (request.method == "PUT") {
      objects_[request.target] = request.body;
      return loopback::answer(200);
    }
    const auto found = objects_.find(request.target);
    const bool head = request.method == "HEAD";
    if (found == objects_.end())
      return loopback::answer(404, "<Error><Code>NoSuchKey</Code><Message>not found</Message></Error>", head);
    return loopback::answer(200, found->second, head);
  }

  std::mutex mutex_;
  std::map<std::string, std::string> objects_;
  // Last, so that it stops before the objects it serves go.
  loopback::Server server_{[this](const loopback::Request& request) { return serve(request); }};
};

}  // namespace s3_stub
