#pragma once
// Owners of the GLib references and signal handlers the shell holds: each reference is released
// once, and a handler that points at a shell object is disconnected when that object goes, so no
// emission after it can reach freed memory.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace webview_shell {

struct ObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Holds one reference to a GObject.
template <typename T>
using ObjectRef = std::unique_ptr<T, ObjectUnref>;

// Takes over a reference the caller owns (a `_new` result).
template <typename T>
ObjectRef<T> adopt(T* object) {
  return ObjectRef<T>(object);
}

// One connected handler; disconnected when the owner goes. It keeps its instance alive until then,
// so the disconnect never meets a finalised object.
class SignalHandler {
 public:
  SignalHandler() = default;
  SignalHandler(gpointer instance, const char* signal, GCallback handler, gpointer data)
      : instance_(G_OBJECT(g_object_ref(instance))), id_(g_signal_connect(instance, signal, handler, data)) {}
  ~SignalHandler() { disconnect(); }
  SignalHandler(SignalHandler&& other) noexcept
      : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  SignalHandler& operator=(SignalHandler&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::exchange(other.instance_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalHandler(const SignalHandler&) = delete;
  SignalHandler& operator=(const SignalHandler&) = delete;

 private:
  void disconnect() {
    if (!instance_) return;
    if (g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
    g_object_unref(std::exchange(instance_, nullptr));
  }

  GObject* instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace webview_shell
