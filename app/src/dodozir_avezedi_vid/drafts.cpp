#include "dodozir_avezedi_vid/drafts.hpp"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "definition_kernel/model/ids.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/json_record.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace record = platform::record;
using definition_kernel::PackageId;

namespace {

Result<DraftDocument> read_draft(const json& value, const platform::json_text::DuplicateKeys& duplicates) {
  DraftDocument d;
  const record::Member members[] = {
      {{"draftId"}, true, record::into(d.draftId, record::read_string)},
      {{"packageId"}, true, record::into(d.packageId, record::read_string)},
      {{"document"},
       true,
       [&](const json& v) {
         d.document = v;
         return record::Status{};
       }},
      {{"updatedAt"}, true, record::into(d.updatedAt, record::read_string)},
  };
  const record::RecordShape shape{
      .type_text = "struct DraftDocument",
      .duplicates = &duplicates,
      .unknown_key = nullptr,  // other keys are ignored
  };
  return record::read_into(value, shape, members, d);
}

Result<DraftDocument> read_draft_file(const fs::path& path) {
  auto parsed = read_json_file(path);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return read_draft(parsed->value, parsed->duplicates);
}

// What a listing of the drafts needs of a draft.
DraftSummary summary_of(const DraftDocument& draft) {
  return DraftSummary{draft.draftId, draft.packageId, text_member(draft.document, "label"), draft.updatedAt};
}

// What a listing of the drafts needs of the draft in the file, read once per version of it.
Result<DraftSummary> draft_summary(StoreReads& reads, const fs::path& path) {
  return reads.draft_summaries.get(path, [](Result<std::string> text) -> Result<DraftSummary> {
    if (!text) return std::unexpected(std::move(text.error()));
    auto draft = parse_draft(*text);
    if (!draft) return std::unexpected(std::move(draft.error()));
    return summary_of(*draft);
  });
}

using Version = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

std::optional<Version> version_of(std::string_view package_id) {
  auto parsed = PackageId::parse(package_id);
  if (!parsed) return std::nullopt;
  const auto& v = parsed->version;
  return Version{v.major, v.minor.value_or(0), v.patch.value_or(0)};
}

// "updatedAt" compared as text, greatest first.
bool newer(const DraftSummary& a, const DraftSummary& b) {
  return a.updatedAt > b.updatedAt;
}

// Whether the later summary `s` takes the chosen `c`'s place in its family.
bool replaces(const DraftSummary& s, const DraftSummary& c) {
  auto vs = version_of(s.packageId);
  auto vc = version_of(c.packageId);
  if (vs && vc && *vs != *vc) return *vs > *vc;
  return newer(s, c);
}

}  // namespace

ordered_json DraftDocument::to_json() const {
  ordered_json out = ordered_json::object();
  out["draftId"] = draftId;
  out["packageId"] = packageId;
  out["document"] = ordered_json(document);
  out["updatedAt"] = updatedAt;
  return out;
}

ordered_json DraftSummary::to_json() const {
  ordered_json out = ordered_json::object();
  out["draftId"] = draftId;
  out["packageId"] = packageId;
  out["label"] = label ? ordered_json(*label) : ordered_json(nullptr);
  out["updatedAt"] = updatedAt;
  return out;
}

Result<DraftDocument> parse_draft(std::string_view text) {
  auto parsed = platform::json_text::parse_tracking_duplicates(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return read_draft(parsed->value, parsed->duplicates);
}

std::string draft_file_text(const DraftDocument& draft) {
  return platform::json_text::write_pretty(draft.to_json());
}

std::string package_family_id(std::string_view package_id) {
  if (auto parsed = PackageId::parse(package_id)) return parsed->coordinate();
  std::string_view trimmed = platform::text::trim(package_id);
  auto at = trimmed.rfind('@');
  if (at != std::string_view::npos && at > 0) return std::string(trimmed.substr(0, at));
  return std::string(trimmed);
}

Result<fs::path> draft_path(const fs::path& drafts_dir, std::string_view draft_id) {
  bool refused = draft_id.empty() || draft_id == "." || draft_id == ".." ||
                 draft_id.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
  if (refused) {
    return std::unexpected("invalid draft id '" + platform::text::excerpt(draft_id) +
                           "': a draft id must name one file directly in the drafts folder");
  }
  return drafts_dir / (std::string(draft_id) + ".json");
}

Result<DraftDocument> LocalStore::load_draft(std::string_view draft_id) const {
  auto path = draft_path(root / "drafts", draft_id);
  if (!path) return std::unexpected(std::move(path.error()));
  return read_draft_file(*path);
}

Status LocalStore::save_draft(const DraftDocument& draft) const {
  auto path = draft_path(root / "drafts", draft.draftId);
  if (!path) return std::unexpected(std::move(path.error()));
  // Replaced whole through a temporary file, so a crash never leaves a torn draft that would block
  // every later listing.
  const std::string text = draft_file_text(draft);
  if (auto written = platform::fs::replace_file(*path, text); !written) return std::unexpected(io_err(written.error()));
  // The family prune below and the next listings need not parse again what was just written.
  reads->draft_summaries.seed(*path, digest_of(text), summary_of(draft));
  // The draft is saved: a family member that cannot be read or removed stays, and is pruned by a
  // later save or listing, but does not make this save fail.
  (void)prune_other_drafts_in_family(draft.draftId, draft.packageId);
  return {};
}

// Removes the files that hold the family's other drafts: the very files that were read, so that a
// file whose inner id names another file never costs that file (which may hold another family's
// draft). Goes on past a file it cannot read or remove; the first such failure is the result.
Status LocalStore::prune_other_drafts_in_family(std::string_view draft_id,
                                                std::string_view package_id) const {
  const std::string family = package_family_id(package_id);
  const fs::path drafts = root / "drafts";
  auto entries = platform::fs::list_directory(drafts);
  if (!entries) return std::unexpected(io_err(entries.error()));
  Status outcome;
  auto keep_first_failure = [&](std::string error) {
    if (outcome) outcome = std::unexpected(std::move(error));
  };
  std::set<fs::path> left;
  for (const auto& entry : *entries) {
    if (!has_json_extension(entry.name)) continue;
    const fs::path file = drafts / entry.name;
    left.insert(file);
    auto draft = draft_summary(*reads, file);
    if (!draft) {
      keep_first_failure(std::move(draft.error()));
      continue;
    }
    if (draft->draftId == draft_id || package_family_id(draft->packageId) != family) continue;
    if (auto removed = platform::fs::remove_file(file); removed || removed.error().code == ENOENT)
      left.erase(file);
    else
      keep_first_failure(io_err(removed.error()));
  }
  reads->draft_summaries.keep_only(left);
  return outcome;
}

Status LocalStore::delete_draft(std::string_view draft_id) const {
  auto path = draft_path(root / "drafts", draft_id);
  if (!path) return std::unexpected(std::move(path.error()));
  if (!platform::fs::entry_exists(*path)) return {};
  if (auto removed = platform::fs::remove_file(*path); !removed)
    return std::unexpected(io_err(removed.error()));
  return {};
}

Result<std::vector<DraftSummary>> LocalStore::list_drafts() const {
  const fs::path drafts = root / "drafts";
  auto entries = platform::fs::list_directory(drafts);
  if (!entries) return std::unexpected(io_err(entries.error()));
  struct Read {
    DraftSummary summary;
    std::string file_name;
  };
  std::vector<Read> read;
  std::set<fs::path> left;
  for (const auto& entry : *entries) {
    if (!has_json_extension(entry.name)) continue;
    auto draft = draft_summary(*reads, drafts / entry.name);
    if (!draft) return std::unexpected(std::move(draft.error()));
    read.push_back(Read{std::move(*draft), entry.name});
    left.insert(drafts / entry.name);
  }
  std::stable_sort(read.begin(), read.end(),
                   [](const Read& a, const Read& b) { return newer(a.summary, b.summary); });

  std::map<std::string, std::size_t> chosen_by_family;  // family key -> index into `read`
  for (std::size_t i = 0; i < read.size(); ++i) {
    auto [slot, fresh] = chosen_by_family.try_emplace(package_family_id(read[i].summary.packageId), i);
    if (!fresh && replaces(read[i].summary, read[slot->second].summary)) slot->second = i;
  }
  std::set<std::string, std::less<>> chosen_ids;
  std::set<std::string, std::less<>> chosen_files;
  std::vector<DraftSummary> chosen;
  for (const auto& [family, index] : chosen_by_family) {
    chosen_ids.insert(read[index].summary.draftId);
    chosen_files.insert(read[index].file_name);
  }
  for (const auto& r : read) {
    if (chosen_ids.contains(r.summary.draftId)) continue;
    // Deletion goes by the id inside the file; a file whose name merely matches that id may hold
    // another family's chosen draft, which must survive.
    if (chosen_files.contains(r.summary.draftId + ".json")) continue;
    if (auto deleted = delete_draft(r.summary.draftId); !deleted)
      return std::unexpected(std::move(deleted.error()));
    left.erase(*draft_path(drafts, r.summary.draftId));
  }
  reads->draft_summaries.keep_only(left);
  for (const auto& [family, index] : chosen_by_family) chosen.push_back(read[index].summary);
  std::stable_sort(chosen.begin(), chosen.end(), newer);
  return chosen;
}

}  // namespace dodozir_avezedi_vid
