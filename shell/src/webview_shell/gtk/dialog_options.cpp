/*
 * Converts between the open command's JSON and C++ values: the call's argument text becomes an
 * options struct, and the picked paths become the answer text. Parse and record errors both come
 * back wrapped in the same message, which names the command.
 */
#include "webview_shell/gtk/dialog_options.hpp"

#include <utility>

#include "platform/json_record.hpp"
#include "platform/json_text.hpp"

namespace webview_shell {
namespace {

namespace record = platform::record;
using json = nlohmann::json;

std::string invalid_options(std::string_view detail) {
  return "invalid args `options` for command `" + std::string(dialog_open_command) +
         "`: " + std::string(detail);
}

}  // namespace

std::expected<OpenDialogOptions, std::string> read_open_dialog_options(std::string_view args_text) {
  auto args = platform::json_text::parse(args_text);
  if (!args) return std::unexpected(invalid_options(args.error()));
  OpenDialogOptions options;
  // Valid JSON that is not an object, such as `[]`, counts as having no options and takes the
  // defaults, while malformed JSON has already failed above.
  if (!args->is_object()) return options;
  const auto found = args->find("options");
  if (found == args->end() || found->is_null()) return options;
  // Optionals let a null member be read without an error; it turns into false only after the whole
  // record has been read.
  std::optional<bool> directory;
  std::optional<bool> multiple;
  const record::Member members[] = {
      {{"defaultPath"},
       false,
       [&](const json& v) { return record::assign(options.default_path, record::read_optional_string(v)); }},
      {{"directory"},
       false,
       [&](const json& v) { return record::assign(directory, record::read_optional(v, record::read_bool)); }},
      {{"multiple"},
       false,
       [&](const json& v) { return record::assign(multiple, record::read_optional(v, record::read_bool)); }},
      {{"title"},
       false,
       [&](const json& v) { return record::assign(options.title, record::read_optional_string(v)); }},
  };
  const record::RecordShape shape{
      .type_text = "struct OpenDialogOptions",
      .length_text = {},
      .array_form = false,
      .unknown_key = nullptr,  // the picker's other options (filters, ...) are not built
  };
  if (auto read = record::read_record(*found, shape, members); !read) {
    return std::unexpected(invalid_options(read.error()));
  }
  options.directory = directory.value_or(false);
  options.multiple = multiple.value_or(false);
  return options;
}

// An empty list gives null even for a multiple choice. With the single path /a, `multiple` gives
// ["/a"] and otherwise the answer is "/a"; paths after the first are then ignored.
std::string picked_answer(const std::vector<std::string>& paths, bool multiple) {
  if (paths.empty()) return "null";
  if (multiple) return platform::json_text::write_compact(json(paths));
  return platform::json_text::write_compact(json(paths.front()));
}

}  // namespace webview_shell
