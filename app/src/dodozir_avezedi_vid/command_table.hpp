#pragma once
// The program's 29 commands: name, how they run, and how their arguments are read.

#include <span>
#include <string_view>

#include "dodozir_avezedi_vid/command_binding.hpp"

namespace dodozir_avezedi_vid {

// Where a command runs. The registry and dataset commands wait on remote services, so they run as
// tasks of the worker runtime, arguments and state read there: each registry call on a thread of its
// own (one publish never waits for another), the dataset commands one after another in the order
// they came, as calls on the main thread are served.
enum class Runs { on_main_thread, on_own_worker, in_order_on_worker };

struct CommandEntry {
  std::string_view name;
  Runs runs;
  CommandRun bound;
};

std::span<const CommandEntry> command_table();
// The entry whose name equals `name` byte for byte, or null.
const CommandEntry* find_command(std::string_view name);

}  // namespace dodozir_avezedi_vid
