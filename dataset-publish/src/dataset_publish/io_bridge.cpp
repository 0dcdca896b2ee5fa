/*
 * Starts a detached, named thread and turns a failure to create it into an error value instead of
 * an exception.
 */
#include "dataset_publish/io_bridge.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace dataset_publish::io_bridge {

platform::fs::Status spawn_named_thread(const std::string& name, std::move_only_function<void()> body) {
  std::string short_name = name.substr(0, 15);
  try {
    std::thread thread([short_name, body = std::move(body)]() mutable {
      pthread_setname_np(pthread_self(), short_name.c_str());
      body();
    });
    // Nobody joins the thread, so body must own or share whatever it uses.
    thread.detach();
  } catch (const std::system_error& error) {
    return std::unexpected(platform::fs::Error::from_errno(error.code().value()));
  }
  return {};
}

}  // namespace dataset_publish::io_bridge
