// The two registry command bodies on a real data root, against the fake registry on loopback.
#include "dodozir_avezedi_vid/registry_tasks.hpp"

#include <gmock/gmock.h>

#include "definition_kernel/model/canonical.hpp"
#include "fake_registry.hpp"
#include "platform/diagnostics.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
using namespace dodozir_avezedi_vid;
using definition_kernel::canonical_json;
using fake_registry::FakeRegistry;
using Lines = std::vector<std::string>;

struct RegistryTasks : StoreTest {
  FakeRegistry registry{"tok"};
  std::map<std::string, std::string, std::less<>> variables{{"TARNIVO_REGISTRY_URL", registry.url()},
                                                            {"TARNIVO_REGISTRY_PUBLISH_TOKEN", " tok "}};

  platform::env::Lookup env() const { return platform::env::from_map(variables); }
  Lines posted_bodies() const {
    Lines out;
    for (const auto& request : registry.requests())
      if (request.method == "POST") out.push_back(request.body);
    return out;
  }
};

std::string outcome_json(const std::string& id, const json& stored) {
  return R"({"id":")" + id + R"(","contentHash":")" + definition_kernel::content_hash(stored) +
         R"(","technicallyVerified":false,"alreadyPresent":false})";
}

// The stored (normalised) form goes out under the id the store chose, after the built-in profile
// it depends on, which the registry lacked.
TEST_F(RegistryTasks, PublishSendsTheStoredPackageUnderTheBumpedId) {
  json submitted = thing("@t/p@1.0.0");
  submitted["notInTheModel"] = true;
  ASSERT_TRUE(store().publish_local(submitted, true));

  auto outcome = publish_to_registry_task(store(), submitted, env());

  ASSERT_TRUE(outcome) << outcome.error();
  const json stored = store().load_local_package_for_export("@t/p@1.0.1").value();
  ASSERT_FALSE(stored.contains("notInTheModel"));
  EXPECT_EQ(to_json(*outcome), outcome_json("@t/p@1.0.1", stored));
  EXPECT_EQ(registry.lines(), (Lines{"GET /packages/varirev/multiline-text/1.0.0", "POST /packages",
                                     "GET /packages/t/p/1.0.1", "POST /packages"}));
  EXPECT_EQ(posted_bodies(),
            (Lines{canonical_json(store().load_builtin("@varirev/multiline-text@1.0.0").value()),
                   canonical_json(stored)}));
  EXPECT_EQ(registry.requests().back().header("authorization"), "Bearer tok");
}

// The export for Orvane happens when a folder is configured; when it fails, nothing is said and
// the answer is the same.
TEST_F(RegistryTasks, PublishExportsSilently) {
  write(tmp / "a-file", "x");
  const std::pair<fs::path, bool> folders[] = {{tmp / "export", true}, {tmp / "a-file" / "export", false}};
  int n = 0;
  for (const auto& [folder, written] : folders) {
    SCOPED_TRACE(folder.string());
    const std::string id = "@t/p" + std::to_string(++n) + "@1.0.0";
    variables["TARNIVO_DEFINITIONS_DIR"] = folder.string();
    platform::diagnostics::Capture capture;
    auto outcome = publish_to_registry_task(store(), profile(id), env());
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(to_json(*outcome), outcome_json(id, profile(id)));
    EXPECT_EQ(fs::exists(folder / ("t__p" + std::to_string(n) + "@1.0.0.json")), written);
    EXPECT_TRUE(capture.lines().empty());
  }
}

// A version the store refuses to overwrite still goes to the registry under the document's own id,
// in the content the store holds; only when that cannot be read is the received document sent.
TEST_F(RegistryTasks, PublishOfAnExistingVersionSendsWhatTheStoreHolds) {
  const json first = profile("@t/p@1", "first");
  ASSERT_TRUE(store().publish_local(first, true));
  const json edited = profile("@t/p@1", "edited");
  auto outcome = publish_to_registry_task(store(), edited, env());
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(posted_bodies(), Lines{canonical_json(first)});

  write_json(packages() / "t" / "q@1.json",
             {{"id", "@t/q@1"}, {"graphDocument", profile("@t/q@1", "first")}});
  const json received = profile("@t/q@1", "edited");
  auto fallback = publish_to_registry_task(store(), received, env());
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(posted_bodies().back(), canonical_json(received));
}

// A local refusal ends the task with its text and contacts no registry, also when the text
// happens to contain "already exists".
TEST_F(RegistryTasks, PublishRefusedLocallySendsNothing) {
  json unknown_field = thing("@t/p@1.0.0");
  unknown_field["flowGuides"][0]["steps"][0]["fields"] = json::array({"nope"});
  json named_like_the_refusal = unknown_field;
  named_like_the_refusal["flowGuides"][0]["steps"][0]["id"] = "already exists";
  const std::pair<json, std::string> cases[] = {
      {unknown_field, "FlowGuide validation failed:\ng: FormBox 'box' references unknown field 'nope'"},
      {named_like_the_refusal,
       "FlowGuide validation failed:\ng: FormBox 'already exists' references unknown field 'nope'"},
      {json::array(), "document missing id"},
  };
  store();
  const auto before = tree(tmp.path());
  for (const auto& [document, text] : cases) {
    auto outcome = publish_to_registry_task(store(), document, env());
    ASSERT_FALSE(outcome) << text;
    EXPECT_THAT(outcome.error(), testing::StartsWith(text));
  }
  EXPECT_TRUE(registry.requests().empty());
  EXPECT_EQ(tree(tmp.path()), before);
}

TEST_F(RegistryTasks, PublishStopsWhenTheKnownDocumentsCannotBeGathered) {
  ASSERT_TRUE(store().publish_local(profile("@t/p@1"), true));
  write(packages() / "t" / "broken.json", "{");
  auto outcome = publish_to_registry_task(store(), profile("@t/p@1"), env());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), store().known_documents().error());
  EXPECT_TRUE(registry.requests().empty());
}

// Unpublishing asks the registry with the id as received and leaves the local package alone;
// stored settings take precedence over the environment.
TEST_F(RegistryTasks, UnpublishWithdrawsOnlyFromTheRegistry) {
  ASSERT_TRUE(store().publish_local(profile("@varirev/unit@1.2.0"), true));
  const auto before = tree(tmp.path());
  registry.script("POST /packages/varirev/unit/1.2.0/unpublish", fake_registry::answer(200, json::object()));
  auto outcome = unpublish_from_registry_task(store(), "@varirev/unit@1.2.0", env());
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(to_json(*outcome), R"({"id":"@varirev/unit@1.2.0","unpublished":true})");
  EXPECT_EQ(registry.lines(), Lines{"POST /packages/varirev/unit/1.2.0/unpublish"});
  EXPECT_EQ(registry.requests().back().header("authorization"), "Bearer tok");
  EXPECT_EQ(tree(tmp.path()), before);

  loopback::RefusedPort elsewhere;
  variables["TARNIVO_REGISTRY_URL"] = elsewhere.url();
  ASSERT_TRUE(
      store().save_settings({.registryPublishToken = "from-settings", .registryUrl = registry.url()}));
  auto again = unpublish_from_registry_task(store(), "@varirev/unit@1.2.0", env());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "registry 401 Unauthorized: unauthorized");
  EXPECT_EQ(registry.requests().back().header("authorization"), "Bearer from-settings");
}

}  // namespace
