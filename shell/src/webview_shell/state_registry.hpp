#pragma once
// Shared states registered by type once at start-up and looked up by every call that needs them.
// Registration happens before the first call is served; lookups after that take no lock of ours
// beyond the registry's own.

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace webview_shell {

class StateRegistry {
 public:
  template <class T>
  void register_state(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    states_[std::type_index(typeid(T))] = std::move(state);
  }

  // The registered state of type T, or null when none is managed.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace webview_shell
