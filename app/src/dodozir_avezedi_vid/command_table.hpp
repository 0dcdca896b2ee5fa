#pragma once
// The program's 29 commands: name, how they run, and how their arguments are read.

#include <span>
#include <string_view>

#include "dodozir_avezedi_vid/command_binding.hpp"

namespace dodozir_avezedi_vid {

struct CommandEntry {
  std::string_view name;
  // Run as a task of the worker runtime, arguments and state read there: the registry commands and
  // the dataset commands, which wait on remote services.
  bool on_worker;
  CommandRun bound;
};

std::span<const CommandEntry> command_table();
// The entry whose name equals `name` byte for byte, or null.
const CommandEntry* find_command(std::string_view name);

}  // namespace dodozir_avezedi_vid
