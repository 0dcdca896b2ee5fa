// What the store keeps of its files: every read gives what reading the file afresh gives, also where
// a rewrite keeps a file's stamp (coarse timestamps: `store_reads_coarse_stamps` runs these tests on a
// ramfs mount), and what is kept never outgrows the folders.

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

#include "definition_kernel/model/canonical.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "store_fixture.hpp"

namespace {

using namespace store_test;
using dodozir_avezedi_vid::DraftDocument;

using StoreReads = StoreTest;

// Rewrites the file in place, as another program would: same inode, and the same size when the text
// is, so that only the times can tell the versions apart.
void rewrite(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

DraftDocument draft(std::string id, std::string label) {
  return DraftDocument{std::move(id), "@a/d@1.0.0", json{{"label", std::move(label)}}, "1"};
}

std::string envelope_of(const std::string& label) {
  const json document = profile("@a/p@1.0.0", label);
  return dodozir_avezedi_vid::envelope_text(
      dodozir_avezedi_vid::envelope("h", document, document, "@a/p@1.0.0", true));
}

// The labels the three kept reads give: the drafts' listing, the packages' listing, the package set.
std::vector<std::string> shown(const LocalStore& store) {
  std::vector<std::string> out;
  const auto drafts = store.list_drafts().value();
  for (const auto& row : drafts) out.push_back("draft " + row.label.value_or("-"));
  const auto packages = store.list_local_packages().value();
  for (const auto& row : packages) out.push_back("package " + row.label.value_or("-"));
  auto set = dodozir_avezedi_vid::local_package_set(store, profile("@a/given@1")).value();
  const auto* p = set.find("@a/p@1.0.0");
  out.push_back("set " + (p ? p->field_profile()->label.value_or("-") : "none"));
  return out;
}

std::vector<std::string> labelled(const std::string& label) {
  return {"draft " + label, "package " + label, "set " + label};
}

// Labels of one length, so that every rewrite keeps the file's size.
std::string label_of(int i) {
  std::string digits = std::to_string(i);
  return "L" + std::string(4 - digits.size(), '0') + digits;
}

// Rewrites of the same size in quick succession, by the store (whose writes seed what it keeps) and by
// another program in place, each followed by every kind of read. Where the file system stamps files
// in clock ticks, most of these rewrites keep the stamp of the version before.
TEST_F(StoreReads, EveryReadSeesARewriteThatKeptTheStamp) {
  const fs::path draft_file = drafts() / "d.json";
  const fs::path package_file = packages() / "a" / "p@1.0.0.json";
  store().save_draft(draft("d", label_of(0))).value();
  write(package_file, envelope_of(label_of(0)));
  ASSERT_EQ(shown(store()), labelled(label_of(0)));

  int stamps_kept = 0;
  for (int i = 1; i <= 600; ++i) {
    const std::string label = label_of(i);
    const auto draft_before = platform::fs::stamp_of(draft_file).value().stamp;
    if (i % 3 == 0) {
      store().save_draft(draft("d", label)).value();
    } else {
      rewrite(draft_file, dodozir_avezedi_vid::draft_file_text(draft("d", label)));
    }
    rewrite(package_file, envelope_of(label));
    stamps_kept += platform::fs::stamp_of(draft_file).value().stamp == draft_before;
    ASSERT_EQ(shown(store()), labelled(label)) << "rewrite " << i;
    ASSERT_EQ(shown(store()), labelled(label)) << "rewrite " << i << ", read again";
  }
  // A write by the store, then a rewrite by another program at once.
  for (int i = 601; i <= 700; i += 2) {
    store().save_draft(draft("d", label_of(i))).value();
    rewrite(draft_file, dodozir_avezedi_vid::draft_file_text(draft("d", label_of(i + 1))));
    ASSERT_EQ(shown(store())[0], "draft " + label_of(i + 1)) << "rewrite " << i;
  }
  // A package the store published, then rewritten by another program at once.
  for (int i = 0; i < 20; ++i) {
    const std::string id = "@a/q@1.0." + std::to_string(i);
    const json published = profile(id, "M0000");
    store().publish_local(published, false).value();
    const json rewritten = profile(id, label_of(i));
    rewrite(packages() / "a" / ("q@1.0." + std::to_string(i) + ".json"),
            dodozir_avezedi_vid::envelope_text(dodozir_avezedi_vid::envelope(
                definition_kernel::content_hash(published), rewritten, rewritten, id, true)));
    const auto rows = store().list_local_packages().value();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->label, label_of(i)) << id;
    auto set = dodozir_avezedi_vid::local_package_set(store(), profile("@a/given@1")).value();
    EXPECT_EQ(set.find(id)->field_profile()->label, label_of(i)) << id;
  }
  if (std::getenv("TV_EXPECT_COARSE_STAMPS")) {
    EXPECT_GT(stamps_kept, 0) << "no rewrite kept the stamp: this mount's timestamps are not coarse";
  }
}

// Drafts saved under new ids, one family after another, and files removed by hand: what is kept
// follows the files there are.
TEST_F(StoreReads, WhatIsKeptFollowsTheFilesThereAre) {
  auto& reads = *store().reads;
  for (int i = 0; i < 400; ++i) {
    const std::string id = "draft-" + std::to_string(i);
    store()
        .save_draft(DraftDocument{id, "@a/family-" + std::to_string(i % 4) + "@1.0.0", json::object(), "1"})
        .value();
    if (i % 50 == 0) (void)store().list_drafts().value();
  }
  EXPECT_EQ(reads.draft_summaries.size(), 4u);
  (void)store().list_drafts().value();
  EXPECT_EQ(reads.draft_summaries.size(), 4u);
  fs::remove(drafts() / "draft-399.json");
  (void)store().list_drafts().value();
  EXPECT_EQ(reads.draft_summaries.size(), 3u);

  for (int i = 0; i < 5; ++i) store().publish_local(profile("@a/p@1.0.0"), false).value();
  (void)dodozir_avezedi_vid::local_package_set(store(), profile("@a/given@1")).value();
  EXPECT_EQ(reads.package_summaries.size(), 5u);
  EXPECT_EQ(reads.package_definitions.size(), 5u);
  fs::remove(packages() / "a" / "p@1.0.0.json");
  fs::remove(packages() / "a" / "p@1.0.1.json");
  (void)dodozir_avezedi_vid::local_package_set(store(), profile("@a/given@1")).value();
  EXPECT_EQ(reads.package_summaries.size(), 3u);
  EXPECT_EQ(reads.package_definitions.size(), 3u);
}

}  // namespace
