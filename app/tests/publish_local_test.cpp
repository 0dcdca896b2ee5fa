/*
 * Publishes documents into a local store on a temporary data root and compares the results with
 * the files on disk. Documents come from profile() or thing(), pass through publish_local(), and
 * are read back as envelopes from packages()/<scope>/<name>@<version>.json. Files or links put
 * there beforehand play the part of versions already taken, which drives the bumping, the refusal
 * to overwrite and the give-up after too many candidates. Tests of refusals compare tree() before
 * and after, and call store() before the first snapshot so that anything it creates is not taken
 * for a change.
 */
#include "dodozir_avezedi_vid/publish_local.hpp"

#include <gmock/gmock.h>

#include <fstream>
#include <set>
#include <thread>

#include "definition_kernel/model/canonical.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "platform/digest.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
using dodozir_avezedi_vid::package_path;
using ::testing::HasSubstr;

using Publish = StoreTest;

// The largest unsigned 64-bit number, 2^64 - 1, kept as text so that it can be spliced into ids
// and file names.
const std::string max = "18446744073709551615";

TEST_F(Publish, FreeVersionsAndPaths) {
  struct Step {
    std::string submitted;
    std::string id;           // published id, or the error text
    std::string bumped_from;  // "" when not bumped
  };
  struct Scenario {
    const char* name;
    std::vector<std::string> taken;  // files under packages/a
    std::vector<Step> steps;
  };
  const std::string refused = "refuse overwrite: package '@a/b@1.2' already exists in local registry";
  // A part at its maximum resets to 0 and carries to the left: 1.2.max becomes 1.3.0 and 1.max.max
  // becomes 2.0.0. A major at its maximum has nowhere to carry, so max.max.max becomes max.0.0.
  const Scenario scenarios[] = {
      {"a taken three-part version is bumped",
       {},
       {{"@a/b@1.2.3", "@a/b@1.2.3", ""}, {"@a/b@1.2.3", "@a/b@1.2.4", "@a/b@1.2.3"}}},
      {"a short id is bumped only when its three-part file exists",
       {"b@1.2.0.json"},
       {{"@a/b@1.2", "@a/b@1.2.1", "@a/b@1.2.0"}}},
      {"a short id with a free three-part file is refused the second time",
       {},
       {{"@a/b@1.2", "@a/b@1.2", ""}, {"@a/b@1.2", refused, ""}}},
      {"the patch overflows into the minor",
       {"b@1.2." + max + ".json"},
       {{"@a/b@1.2." + max, "@a/b@1.3.0", "@a/b@1.2." + max}}},
      {"minor and patch overflow into the major",
       {"b@1." + max + "." + max + ".json"},
       {{"@a/b@1." + max + "." + max, "@a/b@2.0.0", "@a/b@1." + max + "." + max}}},
      {"the major saturates",
       {"b@" + max + "." + max + "." + max + ".json"},
       {{"@a/b@" + max + "." + max + "." + max, "@a/b@" + max + ".0.0", "@a/b@" + max + "." + max + "." + max}}},
  };
  for (const auto& s : scenarios) {
    // Each scenario starts from an empty folder, while the steps inside one share it, so a later
    // step meets the file of the step before.
    fs::remove_all(packages());
    fs::create_directories(packages());
    // An empty object is enough, because the search for a free version goes by the file's name.
    for (const auto& name : s.taken) write(packages() / "a" / name, "{}");
    for (const auto& step : s.steps) {
      auto published = store().publish_local(profile(step.submitted), true);
      if (!published) {
        // A step that should have succeeded fails here too, since an error text never equals its
        // expected id.
        EXPECT_EQ(published.error().text, step.id) << s.name;
        EXPECT_TRUE(published.error().already_exists()) << s.name;
        continue;
      }
      EXPECT_EQ(published->id, step.id) << s.name;
      EXPECT_EQ(published->bumpedFrom.value_or(""), step.bumped_from) << s.name;
      // The chosen id has to replace the submitted one in the envelope and in both copies of the
      // document; otherwise a bumped package would name the version it was bumped from.
      auto envelope = read_json(package_path(root, step.id).value());
      EXPECT_EQ(envelope.at("id"), step.id) << s.name;
      EXPECT_EQ(envelope.at("document").at("id"), step.id) << s.name;
      EXPECT_EQ(envelope.at("graphDocument").at("id"), step.id) << s.name;
    }
  }
}

// A symbolic link to nothing takes its name for the search as it does for the exclusive create.
TEST_F(Publish, ADanglingLinkTakesItsName) {
  store();
  fs::create_directories(packages() / "a");
  // fs::exists() follows a link and reports a dangling one as absent, while an exclusive create
  // fails on it. A search that went by fs::exists() would offer 1.2.3 and then be unable to write
  // it.
  for (const char* name : {"b@1.2.3.json", "b@1.2.json"})
    fs::create_symlink(tmp / "nothing", packages() / "a" / name);
  auto free = store().assign_free_package_id(profile("@a/b@1.2.3")).value();
  EXPECT_EQ(free.document.at("id"), "@a/b@1.2.4");
  EXPECT_EQ(free.bumpedFrom, "@a/b@1.2.3");
  auto refused = store().publish_local(profile("@a/b@1.2"), true);
  EXPECT_EQ(refused.error().text, "refuse overwrite: package '@a/b@1.2' already exists in local registry");
}

// The search is bounded. For @a/b@1 it begins at 1.0.0, and with 1.0.0 to 1.0.9999 taken it gives
// up, although 1.0.10000 would be free.
TEST_F(Publish, AllCandidatesTaken) {
  store();
  const fs::path folder = packages() / "a";
  fs::create_directories(folder);
  for (int patch = 0; patch < 10'000; ++patch) std::ofstream(folder / ("b@1.0." + std::to_string(patch) + ".json"));
  auto published = store().publish_local(profile("@a/b@1"), true);
  EXPECT_EQ(published.error().text, "could not find a free version for 'a/b'");
  // Running out of candidates is not the refusal to overwrite; publishing to the registry goes on
  // only after the latter.
  EXPECT_FALSE(published.error().already_exists());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 10'000);
}

TEST_F(Publish, RefusalsWriteNothing) {
  json guide_issues = thing("@a/t@1.0.0");
  // Three names that the Thing type has no field for, so that validation reports three issues in
  // one error.
  guide_issues["flowGuides"][0]["steps"][0]["fields"] = json::array({"x", "y", "z"});
  // The texts are compared as prefixes, which leaves room for the parser's own words after
  // "invalid field profile: " and for the list of guide issues.
  const std::pair<json, std::string> cases[] = {
      {json{{"shape", {{"kind", "string"}}}}, "document missing id"},
      {json{{"id", 5}, {"shape", {{"kind", "string"}}}}, "document missing id"},
      {json::array({1}), "document missing id"},
      {profile("a/b@1"), "package id must start with '@': 'a/b@1'"},
      {json{{"id", "@a/b@1"}}, "document is neither a Thing type (has `fields`) nor a field profile (has `shape`)"},
      {json{{"id", "@a/b@1"}, {"shape", 1}}, "invalid field profile: "},
      {guide_issues, "FlowGuide validation failed:\ng: "},
  };
  store();
  const auto before = tree(tmp.path());
  for (const auto& [document, text] : cases) {
    auto published = store().publish_local(document, true);
    ASSERT_FALSE(published) << text;
    EXPECT_THAT(published.error().text, ::testing::StartsWith(text));
    EXPECT_FALSE(published.error().already_exists()) << text;
  }
  auto three = store().publish_local(guide_issues, true).error().text;
  // One line break follows the heading and two separate the three issues, with none at the end: 1
  // + 2 = 3.
  EXPECT_EQ(std::count(three.begin(), three.end(), '\n'), 3) << three;
  EXPECT_EQ(tree(tmp.path()), before);
}

TEST_F(Publish, EnvelopeAndResult) {
  // A field profile is stored as submitted.
  json submitted_profile = profile("@a/p@1.0.0", "P");
  auto p = store().publish_local(submitted_profile, true).value();
  const fs::path p_path = packages() / "a" / "p@1.0.0.json";
  auto p_envelope = read_json(p_path);
  EXPECT_EQ(p_envelope.at("document"), submitted_profile);
  EXPECT_EQ(p_envelope.at("graphDocument"), submitted_profile);
  EXPECT_EQ(p.contentHash, definition_kernel::content_hash(submitted_profile));
  EXPECT_TRUE(p.technicallyVerified);
  // Writing the parsed envelope again gives the same bytes, so the file is exactly what the pretty
  // writer produces.
  EXPECT_EQ(read(p_path), platform::json_text::write_pretty(p_envelope));
  // Without a bump or an export, the optional members are left out of the JSON instead of
  // appearing as null.
  EXPECT_EQ(platform::json_text::write_compact(p.to_json()),
            R"({"id":"@a/p@1.0.0","contentHash":")" + p.contentHash +
                R"(","technicallyVerified":true,"missingDeps":[],"guideIssues":[]})");

  // A Thing type keeps an unknown key in its graph document only; a missing profile is reported.
  json submitted = thing("@a/t@1.0.0", "@z/missing@1.0.0");
  submitted["editorOnly"] = {{"zoom", 2}};
  auto t = store().publish_local(submitted, true).value();
  auto envelope = read_json(packages() / "a" / "t@1.0.0.json");
  EXPECT_EQ(envelope.at("graphDocument"), submitted);
  EXPECT_FALSE(envelope.at("document").contains("editorOnly"));
  // The hash covers the normalised document and not the graph document, so a key such as
  // editorOnly does not influence it.
  EXPECT_EQ(envelope.at("contentHash"), definition_kernel::content_hash(envelope.at("document")));
  EXPECT_EQ(envelope.at("technicallyVerified"), false);
  EXPECT_FALSE(t.technicallyVerified);
  EXPECT_EQ(t.missingDeps, std::vector<std::string>{"@z/missing@1.0.0"});
  // Loading returns the graph document, so the unknown key comes back to whoever submitted it.
  EXPECT_EQ(store().load_local_package("@a/t@1.0.0").value(), submitted);

  // Both optional members are set by hand, in the opposite order to the output, to pin their place
  // at the end: the export path first, then the bumped id.
  t.bumpedFrom = "@a/t@0.9.0";
  t.orvaneExportPath = "/x/a__t@1.0.0.json";
  EXPECT_EQ(platform::json_text::write_compact(t.to_json()),
            R"({"id":"@a/t@1.0.0","contentHash":")" + t.contentHash +
                R"(","technicallyVerified":false,"missingDeps":["@z/missing@1.0.0"],"guideIssues":[],)"
                R"("orvaneExportPath":"/x/a__t@1.0.0.json","bumpedFrom":"@a/t@0.9.0"})");
}

TEST_F(Publish, IdsThatWouldLeaveTheirFolderAreRefused) {
  store();
  // Created before the snapshot, so that the folder itself does not show up as a difference.
  fs::create_directories(tmp / "export");
  const auto before = tree(tmp.path());
  // The ".." stands in the scope, in the name, or deeper inside the name. Publishing and exporting
  // both build a path from the id, so each has to refuse it.
  for (const char* id : {"@../x@1.0.0", "@a/../../x@1.0.0", "@a/b/../../../x@1.0.0", "@a/..@1.0.0"}) {
    auto published = store().publish_local(profile(id), true);
    ASSERT_FALSE(published) << id;
    EXPECT_THAT(published.error().text, HasSubstr("cannot name a file or a URL")) << id;
    EXPECT_THAT(store().export_package_to_dir(id, tmp / "export").error(), HasSubstr("cannot name a file or a URL"));
  }
  EXPECT_EQ(tree(tmp.path()), before);
}

// Two publishes racing for one version never overwrite each other.
TEST_F(Publish, ConcurrentPublishesGetDistinctVersions) {
  // The first call to store() is made here, so that neither thread makes it.
  store();
  const json document = profile("@c/one@1.0.0");
  struct Written {
    std::string id;
    std::string hash;
    std::string file_digest;
  };
  std::vector<Written> results[2];
  std::vector<std::string> errors;
  std::mutex errors_lock;
  // Each thread appends only to its own element of results, so only the shared list of errors
  // needs the lock.
  auto publisher = [&](int thread) {
    for (int i = 0; i < 50; ++i) {
      auto published = store().publish_local(document, true);
      if (!published) {
        std::lock_guard lock(errors_lock);
        errors.push_back(published.error().text);
        continue;
      }
      // The digest is taken right after the publish and compared once both threads have ended; a
      // later overwrite by the other thread would show as a different digest.
      auto bytes = platform::fs::read_file(package_path(root, published->id).value());
      results[thread].push_back({published->id, published->contentHash,
                                 bytes ? platform::digest::sha256_hex(*bytes) : "unreadable"});
    }
  };
  std::thread first(publisher, 0);
  std::thread second(publisher, 1);
  first.join();
  second.join();
  EXPECT_EQ(errors, std::vector<std::string>{});
  std::set<std::string> ids;
  for (const auto& list : results) {
    for (const auto& written : list) {
      ids.insert(written.id);
      auto bytes = read(package_path(root, written.id).value());
      EXPECT_EQ(platform::digest::sha256_hex(bytes), written.file_digest) << written.id;
      auto envelope = platform::json_text::parse(bytes).value();
      EXPECT_EQ(envelope.at("id"), written.id);
      EXPECT_EQ(envelope.at("contentHash"), written.hash);
    }
  }
  // Two threads with 50 publishes each give 100 ids, and the set would be smaller if any id had
  // been handed out twice.
  EXPECT_EQ(ids.size(), 100u);
  EXPECT_EQ(store().list_local_packages().value().size(), 100u);
}

}  // namespace
