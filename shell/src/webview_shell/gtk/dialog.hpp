#pragma once
// The native dialog service. Of its commands only "open" (the folder and file picker) is built;
// the others answer not-found. The picker never runs a nested main loop: it answers from its
// "response" signal.

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "webview_shell/call.hpp"

namespace webview_shell {

struct DialogService {
  GtkWindow* parent = nullptr;
  // When set (the program's test switch only), "open" answers at once without a dialog:
  // "cancel" picks nothing, any other text is the picked path.
  std::optional<std::string> test_pick;

  // Answers the call when it is a dialog command this service implements; false otherwise.
  bool answer(Call& call) const;
};

}  // namespace webview_shell
