#pragma once
// Binds a command function to the table: the state looked up first (when the command takes it), then
// its arguments decoded by key in declared order, the first failure ending the call.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/arguments.hpp"
#include "dodozir_avezedi_vid/command_result.hpp"
#include "webview_shell/state_registry.hpp"

namespace dodozir_avezedi_vid {

struct CommandContext {
  const webview_shell::StateRegistry& states;
  ArgumentObject args;
};

// A bound command: how it runs, and whether its argument text must be parsed with repeated keys
// tracked (only records read from patches refuse them, and tracking costs).
struct CommandRun {
  std::function<CommandResult(const CommandContext&)> run;
  bool tracks_duplicates = false;
};

template <class... Kinds>
constexpr bool reads_patches = (std::is_same_v<Kinds, PatchList> || ...);

// The argument keys of a command, one per kind, in the order they are read.
template <class... Kinds>
struct Keys {
  std::array<std::string_view, sizeof...(Kinds)> names;
};

template <class... Kinds, std::size_t... I>
Decoded<std::tuple<typename Kinds::value_type...>> decode_in_order(const ArgumentObject& args,
                                                                   const Keys<Kinds...>& keys,
                                                                   std::index_sequence<I...>) {
  std::optional<std::string> error;
  [[maybe_unused]] auto one = [&]<class Kind>(std::string_view key) -> std::optional<typename Kind::value_type> {
    if (error) return std::nullopt;
    auto value = Kind::decode(args, key);
    if (!value) {
      error = std::move(value.error());
      return std::nullopt;
    }
    return std::move(*value);
  };
  // A braced list is evaluated left to right, so keys are read in table order.
  std::tuple<std::optional<typename Kinds::value_type>...> slots{one.template operator()<Kinds>(keys.names[I])...};
  if (error) return std::unexpected(std::move(*error));
  return std::tuple<typename Kinds::value_type...>{std::move(*std::get<I>(slots))...};
}

template <class... Kinds>
Decoded<std::tuple<typename Kinds::value_type...>> decode_arguments(const ArgumentObject& args,
                                                                    const Keys<Kinds...>& keys) {
  return decode_in_order(args, keys, std::index_sequence_for<Kinds...>{});
}

// JSON arguments are freed children first once the command has run (see json_text::release): a
// document argument may be a large tree.
inline void release_argument(json& value) { platform::json_text::release(value); }
inline void release_argument(std::optional<json>& value) {
  if (value) platform::json_text::release(*value);
}
template <class T>
void release_argument(T&) {}

template <class Fn, class... Values>
CommandResult call_with(Fn& fn, std::tuple<Values...>& values) {
  auto result = std::apply(fn, values);
  std::apply([](auto&... value) { (release_argument(value), ...); }, values);
  return result;
}

template <class Fn, class... Kinds>
CommandRun with_state(Fn fn, Keys<Kinds...> keys = {}) {
  auto run = [fn, keys](const CommandContext& context) -> CommandResult {
    std::shared_ptr<AppState> state = context.states.get<AppState>();
    if (!state) return std::unexpected(state_not_managed_text(context.args.command));
    auto values = decode_arguments(context.args, keys);
    if (!values) return std::unexpected(std::move(values.error()));
    auto with_the_state = [&](auto&... value) { return fn(*state, value...); };
    return call_with(with_the_state, *values);
  };
  return {run, reads_patches<Kinds...>};
}

template <class Fn, class... Kinds>
CommandRun stateless(Fn fn, Keys<Kinds...> keys = {}) {
  auto run = [fn, keys](const CommandContext& context) -> CommandResult {
    auto values = decode_arguments(context.args, keys);
    if (!values) return std::unexpected(std::move(values.error()));
    auto without_state = [&](auto&... value) { return fn(value...); };
    return call_with(without_state, *values);
  };
  return {run, reads_patches<Kinds...>};
}

}  // namespace dodozir_avezedi_vid
