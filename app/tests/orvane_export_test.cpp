/*
 * Exercises the copying of packages into a folder of plain JSON files: how a file is named, how
 * the folder is chosen, and what a single export, a full export and the export after a publish do.
 * The target folder is created when needed, and each file holds the package's document without its
 * envelope. The store's own export calls return their errors, while the step after a publish
 * reports a failure as a printed line at most and leaves the path unset.
 */
#include "dodozir_avezedi_vid/orvane_export.hpp"

#include <gmock/gmock.h>

#include "dodozir_avezedi_vid/publish_local.hpp"
#include "platform/diagnostics.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
using namespace dodozir_avezedi_vid;
using ::testing::HasSubstr;

using Export = StoreTest;

// Leading `@` signs are dropped and the `/` becomes `__`; a `__` already in the id is left as it
// is.
TEST(ExportFileName, FromTheIdText) {
  const std::pair<const char*, const char*> cases[] = {
      {"@a/b@1.0.0", "a__b@1.0.0.json"},
      {"@@a/b@1", "a__b@1.json"},
      {"@a/b__c@1", "a__b__c@1.json"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(export_file_name(id), name) << id;
}

TEST(ExportFolder, Resolution) {
  TempDir tmp;
  fs::create_directories(tmp / "checkout");
  // Only the parent `checkout` exists. That is enough for the development folder to be used,
  // whereas the one under the absent `no-checkout` gives no folder.
  const fs::path development = tmp / "checkout" / "definitions";
  struct Case {
    std::map<std::string, std::string, std::less<>> env;
    fs::path development;
    std::optional<fs::path> expected;
  };
  // A set variable is trimmed and wins; a blank one, or one that is not UTF-8, counts as unset, so
  // the development folder is tried next.
  const Case cases[] = {
      {{{"TARNIVO_DEFINITIONS_DIR", "  /x/defs \t"}}, development, fs::path("/x/defs")},
      {{{"TARNIVO_DEFINITIONS_DIR", "   "}}, development, development},
      {{{"TARNIVO_DEFINITIONS_DIR", "\xff"}}, development, development},
      {{}, tmp / "no-checkout" / "definitions", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_orvane_definitions_dir(platform::env::from_map(c.env), c.development), c.expected)
        << c.development;
  }
  EXPECT_EQ(resolve_orvane_definitions_dir(platform::env::from_map({})), std::nullopt);  // this build sets none
}

TEST_F(Export, OnePackageAndAll) {
  json document = profile("@a/b@1.0.0", "B");
  document["zeta"] = {{"y", 1}, {"a", 2}};
  store().publish_local(document, true).value();
  const fs::path out = tmp / "out";
  write(out / "a__b@1.0.0.json", "old");
  EXPECT_EQ(store().export_package_to_dir("@a/b@1.0.0", out).value(), out / "a__b@1.0.0.json");
  EXPECT_EQ(read(out / "a__b@1.0.0.json"), platform::json_text::write_pretty(document));
  EXPECT_THAT(read(out / "a__b@1.0.0.json"), HasSubstr("\"a\": 2,\n    \"y\": 1"));

  // A new nested folder with no packages is created; the answer is 0.
  TempDir empty_root;
  auto empty = LocalStore::open(empty_root / "root", no_variables()).value();
  EXPECT_EQ(empty.export_definitions_dir(tmp / "n" / "e" / "w").value(), 0u);
  EXPECT_TRUE(fs::is_directory(tmp / "n" / "e" / "w"));

  // An envelope under a name that does not match its id: the packages before it are written.
  write_json(packages() / "a" / "wrong-name.json", envelope(profile("@a/c@1.0.0")));
  store().publish_local(profile("@a/d@1.0.0"), true).value();
  EXPECT_EQ(store().export_definitions_dir(tmp / "all").error(), "local package '@a/c@1.0.0' not found");
  EXPECT_TRUE(fs::exists(tmp / "all" / "a__b@1.0.0.json"));
  EXPECT_FALSE(fs::exists(tmp / "all" / "a__d@1.0.0.json"));
  fs::remove(packages() / "a" / "wrong-name.json");
  // The count covers b and d, although b was already in the folder from the failed run.
  EXPECT_EQ(store().export_definitions_dir(tmp / "all").value(), 2u);

  // An empty folder is an error, never the working folder.
  EXPECT_EQ(store().export_definitions_dir("").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(store().export_package_to_dir("@a/b@1.0.0", "").error(), "No such file or directory (os error 2)");
  // The folder is made before the package is found to be absent, so it stays behind after the
  // error.
  EXPECT_EQ(store().export_package_to_dir("@a/x@1", tmp / "kept").error(), "local package '@a/x@1' not found");
  EXPECT_TRUE(fs::is_directory(tmp / "kept"));
}

TEST_F(Export, AfterAPublish) {
  // Each part below works on a copy, because the export step writes the path into the result it is
  // given.
  auto result = store().publish_local(profile("@a/b@1.0.0"), true).value();
  write(tmp / "file", "x");
  auto env_to = [](const fs::path& dir) { return platform::env::from_map({{"TARNIVO_DEFINITIONS_DIR", dir.string()}}); };

  {  // No folder: nothing exported, nothing printed.
    platform::diagnostics::Capture capture;
    auto copy = result;
    export_published_package(store(), copy, no_variables(), ExportFailure::reported, "");
    EXPECT_FALSE(copy.orvaneExportPath);
    EXPECT_TRUE(capture.lines().empty());
  }
  {  // A folder that cannot be created: one line, no path; the silent form prints nothing.
    // One capture spans both calls, so finding a single line shows that the silent form added
    // none.
    platform::diagnostics::Capture capture;
    auto copy = result;
    export_published_package(store(), copy, env_to(tmp / "file" / "sub"), ExportFailure::reported, "");
    EXPECT_FALSE(copy.orvaneExportPath);
    export_published_package(store(), copy, env_to(tmp / "file" / "sub"), ExportFailure::silent, "");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[veldric] published @a/b@1.0.0 but Orvane export to " +
                                                        (tmp / "file" / "sub").string() +
                                                        " failed: Not a directory (os error 20)"});
    EXPECT_FALSE(copy.to_json().contains("orvaneExportPath"));
  }
  auto copy = result;
  export_published_package(store(), copy, env_to(tmp / "defs"), ExportFailure::reported, "");
  EXPECT_EQ(copy.orvaneExportPath, (tmp / "defs" / "a__b@1.0.0.json").string());
  EXPECT_TRUE(fs::exists(*copy.orvaneExportPath));
}

}  // namespace
