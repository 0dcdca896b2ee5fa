/*
 * Finds a command by name, reads its arguments from the call's text, runs it and answers the call.
 * The table entry decides whether this happens at once on the calling thread, on a worker of its
 * own or in a worker queue. All three ways go through `answer`, so results, error texts and
 * exceptions are reported alike.
 */
#include "dodozir_avezedi_vid/router.hpp"

#include <exception>

#include "dodozir_avezedi_vid/command_table.hpp"
#include "platform/json_text.hpp"

namespace dodozir_avezedi_vid {

namespace {

namespace jt = platform::json_text;

std::expected<jt::Parsed, std::string> parse_arguments(const CommandEntry& entry, const std::string& text) {
  if (entry.bound.tracks_duplicates) return jt::parse_tracking_duplicates(text);
  auto value = jt::parse(text);
  if (!value) return std::unexpected(std::move(value.error()));
  return jt::Parsed{std::move(*value), {}};
}

CommandResult run(const CommandEntry& entry, const std::string& args_text,
                  const webview_shell::StateRegistry& states) {
  auto parsed = parse_arguments(entry, args_text);
  if (!parsed) return std::unexpected(invalid_arguments_text(entry.name, parsed.error()));
  // The context only points into `parsed`, which is released right after the run, so a result must
  // not refer to the arguments.
  auto result = entry.bound.run(CommandContext{states, ArgumentObject{entry.name, &parsed->value, &parsed->duplicates}});
  platform::json_text::release(parsed->value);
  return result;
}

// Text a command has already written is moved out as it is; only an ordered_json value is
// serialised here.
std::string written(CommandValue& value) {
  if (auto* text = std::get_if<WrittenJson>(&value)) return std::move(text->text);
  return platform::json_text::write_compact(std::get<ordered_json>(value));
}

void answer(const CommandEntry& entry, const webview_shell::Call& call, const webview_shell::StateRegistry& states) {
  // Serialising the result is inside the try as well, so an exception thrown there still reaches
  // the caller as an error text.
  try {
    auto result = run(entry, call.args_text, states);
    if (result)
      call.answer->ok(written(*result));
    else
      call.answer->err(std::move(result.error()));
  } catch (const std::exception& e) {
    call.answer->err(e.what());
  }
}

}  // namespace

bool route(webview_shell::Call& call, const webview_shell::StateRegistry& states,
           webview_shell::WorkerRuntime& workers) {
  const CommandEntry* entry = find_command(call.command);
  if (entry == nullptr) return false;
  switch (entry->runs) {
    case Runs::on_main_thread:
      answer(*entry, call, states);
      break;
    case Runs::on_own_worker:
      // The call is copied because route may return before the task runs. `states` is captured by
      // reference and `entry` as a pointer, so both must outlive every task handed to the workers.
      workers.spawn([entry, call, &states] { answer(*entry, call, states); });
      break;
    case Runs::in_order_on_worker:
      workers.queue([entry, call, &states] { answer(*entry, call, states); });
      break;
  }
  return true;
}

}  // namespace dodozir_avezedi_vid
