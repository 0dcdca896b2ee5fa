#pragma once
// How the local store reads its files: every failure as a text, texts checked as UTF-8 before they
// are parsed, and the one rule for which file names count as JSON files.

#include <expected>
#include <filesystem>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "definition_kernel/model/result.hpp"
#include "platform/fs.hpp"
#include "platform/json_text.hpp"

namespace dodozir_avezedi_vid {

namespace fs = std::filesystem;
using json = nlohmann::json;
using nlohmann::ordered_json;
using definition_kernel::Result;
using Status = std::expected<void, std::string>;

// The error's own text, no prefix: "Permission denied (os error 13)".
std::string io_err(const platform::fs::Error& error);

// The whole file as UTF-8 text: "stream did not contain valid UTF-8" when it is not.
Result<std::string> read_text(const fs::path& path);
// The file read as text and parsed, repeated keys remembered for the record readers.
Result<platform::json_text::Parsed> read_json_file(
    const fs::path& path,
    platform::json_text::InputInErrors input = platform::json_text::InputInErrors::excerpt);

// Whether the name's extension is exactly "json": "a.json" is, "A.JSON" and ".json" (a hidden
// file without extension) are not.
bool has_json_extension(std::string_view file_name);

// The member's text, when `value` is an object whose `key` holds one.
std::optional<std::string> text_member(const json& value, std::string_view key);

}  // namespace dodozir_avezedi_vid
