/*
 * Gives file contents as checked text or parsed JSON, with failures as plain texts; read_json_file
 * goes through read_text, so bytes that are not UTF-8 never reach the parser.
 */
#include "dodozir_avezedi_vid/store_files.hpp"

#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

std::string io_err(const platform::fs::Error& error) { return error.text; }

Result<std::string> read_text(const fs::path& path) {
  auto bytes = platform::fs::read_file(path);
  if (!bytes) return std::unexpected(io_err(bytes.error()));
  if (!platform::text::valid_utf8(*bytes)) return std::unexpected("stream did not contain valid UTF-8");
  // The move is spelled out because *bytes is only a part of the local and would otherwise be
  // copied.
  return std::move(*bytes);
}

Result<platform::json_text::Parsed> read_json_file(const fs::path& path,
                                                   platform::json_text::InputInErrors input) {
  auto text = read_text(path);
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::json_text::parse_tracking_duplicates(*text, input);
}

bool has_json_extension(std::string_view file_name) {
  constexpr std::string_view suffix = ".json";
  // The strict size test is what refuses a bare ".json", which is as long as the suffix.
  return file_name.size() > suffix.size() && file_name.ends_with(suffix);
}

std::optional<std::string> text_member(const json& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  // An empty string still counts as a text.
  return found->get_ref<const std::string&>();
}

}  // namespace dodozir_avezedi_vid
