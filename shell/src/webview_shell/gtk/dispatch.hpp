#pragma once
// Where one call from the page goes: a shell command is checked against the access grant and
// answered by the shell's own services, anything else goes to the program's router. Calls that no
// one takes answer the not-found text; an exception a handler lets out becomes the call's error.

#include <functional>
#include <string_view>

#include "webview_shell/call.hpp"
#include "webview_shell/gtk/access.hpp"
#include "webview_shell/router.hpp"

namespace webview_shell {

// Answers the granted shell commands that the shell implements; false for the others.
using ShellCommands = std::function<bool(Call& call)>;

struct DispatchTargets {
  const AccessGrant& access;
  std::string_view window_label;  // the window the call came from
  const ShellCommands& shell_commands;
  const Router& router;
  const StateRegistry& states;
  WorkerRuntime& workers;
};

void dispatch(Call& call, const DispatchTargets& targets);

}  // namespace webview_shell
