#pragma once
// Shared helpers of the store tests: a temporary folder holding the data root, an opened store on
// the filesystem backend, file helpers, and a listing of the whole temporary tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "dodozir_avezedi_vid/store.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/json_text.hpp"
#include "temp_dir.hpp"

namespace store_test {

namespace fs = std::filesystem;
using dodozir_avezedi_vid::LocalStore;
using json = nlohmann::json;

using test_support::TempDir;

inline platform::env::Lookup no_variables() {
  return platform::env::from_map({});
}

inline std::string read(const fs::path& path) {
  return platform::fs::read_file(path).value();
}
inline void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  platform::fs::replace_file(path, bytes).value();
}
inline void write_json(const fs::path& path, const json& value) {
  write(path, value.dump());
}
inline json read_json(const fs::path& path) {
  return platform::json_text::parse(read(path)).value();
}

// Every entry below `root` with its content (folders as "<dir>"), so that a test can show that an
// operation wrote, removed or changed nothing anywhere.
inline std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    auto name = fs::relative(entry.path(), root).string();
    out[name] = entry.is_directory() ? "<dir>" : entry.is_regular_file() ? read(entry.path()) : "<other>";
  }
  return out;
}

// A data root "root" inside a temporary folder, opened on the filesystem backend.
struct StoreTest : ::testing::Test {
  TempDir tmp;
  fs::path root = tmp / "root";
  std::optional<LocalStore> opened;

  LocalStore& store() {
    if (!opened) opened.emplace(LocalStore::open(root, no_variables()).value());
    return *opened;
  }
  fs::path packages() const { return root / "packages"; }
  fs::path drafts() const { return root / "drafts"; }
};

// A field profile with a given id: the smallest document that publishes and verifies.
inline json profile(std::string id, std::optional<std::string> label = std::nullopt) {
  json doc = {{"id", std::move(id)}, {"shape", {{"kind", "string"}}}};
  if (label) doc["label"] = *label;
  return doc;
}

// A Thing type with one field that uses `uses`, and a FormBox collecting it.
inline json thing(std::string id, std::string uses = "@varirev/multiline-text@1.0.0") {
  return json{
      {"id", std::move(id)},
      {"label", "Thing"},
      {"fields", json::array({{{"fieldId", "f"}, {"uses", std::move(uses)}}})},
      {"flowGuides",
       json::array(
           {{{"id", "g"},
             {"steps",
              json::array({{{"op", "collect-fields"}, {"id", "box"}, {"fields", json::array({"f"})}}})}}})}};
}

// An envelope as publishing writes it, for tests that prepare packages by hand.
inline json envelope(const json& document, std::optional<std::string> hash = "h") {
  json out = {{"id", document.value("id", "")},
              {"document", document},
              {"graphDocument", document},
              {"technicallyVerified", true}};
  if (hash) out["contentHash"] = *hash;
  return out;
}

}  // namespace store_test
