#include "dodozir_avezedi_vid/publish_local.hpp"

#include <cerrno>
#include <limits>

#include "definition_kernel/engine/guide.hpp"
#include "definition_kernel/engine/technically_verify.hpp"
#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/ids.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

namespace {

constexpr int candidate_versions = 10'000;

// The next version: patch + 1, or on overflow minor + 1 (patch 0), or major + 1 (minor and patch 0),
// the major part saturating.
void bump(dk::VersionSpec& v) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  if (*v.patch < max) {
    ++*v.patch;
    return;
  }
  v.patch = 0;
  if (*v.minor < max) {
    ++*v.minor;
    return;
  }
  v.minor = 0;
  if (v.major < max) ++v.major;
}

std::string issue_lines(const std::vector<dk::GuideIssue>& issues) {
  std::string out;
  for (const auto& issue : issues) {
    if (!out.empty()) out += "\n";
    out += issue.to_string();
  }
  return out;
}

PublishLocalError failed(std::string text) { return PublishLocalError{PublishLocalError::Kind::failed, std::move(text)}; }

PublishLocalError already_exists(const std::string& id) {
  return PublishLocalError{
      PublishLocalError::Kind::already_exists,
      "refuse overwrite: package '" + platform::text::excerpt(id) + "' already exists in local registry"};
}

// The stored document: a Thing type's guides validated, migrated and validated again.
Result<json> stored_document(const dk::Document& document, const json& submitted, bool migrate) {
  const auto* thing = document.thing_type();
  if (!thing) return submitted;
  if (auto issues = dk::validate_thing_guides(*thing); !issues.empty()) {
    return std::unexpected("FlowGuide validation failed:\n" + issue_lines(issues));
  }
  if (!migrate) return submitted;
  auto migrated = dk::migrate_thing_guides(*thing);
  if (auto issues = dk::validate_thing_guides(migrated); !issues.empty()) {
    return std::unexpected("FlowGuide migration left issues:\n" + issue_lines(issues));
  }
  return dk::write_thing_type(migrated);
}

// Whether a package file's name is taken: anything at the path itself, a dangling symbolic link
// included, since the exclusive create refuses such a name too. The search, the refusal of an
// existing package and the lost race all decide by this.
bool taken(const fs::path& path) { return platform::fs::entry_exists(path); }

// The free-version search over three-part versions. It can be resumed: after a publish found its
// free name taken meanwhile, it goes on from the next candidate, within the same 10,000.
class FreeVersionSearch {
 public:
  static Result<FreeVersionSearch> start(const json& document) {
    auto id = text_member(document, "id");
    if (!id) return std::unexpected("document missing id");
    auto parsed = dk::PackageId::parse(*id);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return FreeVersionSearch(document, std::move(*parsed));
  }

  // The document under the next free candidate, or the search's own error once every candidate
  // was tried.
  Result<FreePackageId> next(const fs::path& root) {
    for (; tried_ < candidate_versions; ++tried_) {
      if (tried_ > 0) bump(candidate_.version);
      const std::string text = candidate_.to_string();
      auto path = package_path(root, text);
      if (!path) return std::unexpected(std::move(path.error()));
      if (taken(*path)) continue;
      ++tried_;
      if (text == base_) return FreePackageId{document_, std::nullopt};
      json bumped = document_;
      bumped["id"] = text;
      return FreePackageId{std::move(bumped), base_};
    }
    return std::unexpected("could not find a free version for '" +
                           platform::text::excerpt(candidate_.namespace_) + "/" +
                           platform::text::excerpt(candidate_.name) + "'");
  }

 private:
  FreeVersionSearch(const json& document, dk::PackageId id) : document_(document), candidate_(std::move(id)) {
    candidate_.version.minor = candidate_.version.minor.value_or(0);
    candidate_.version.patch = candidate_.version.patch.value_or(0);
    base_ = candidate_.to_string();
  }

  const json& document_;
  dk::PackageId candidate_;
  std::string base_;
  int tried_ = 0;  // candidates tried; the current one is the base bumped tried_ - 1 times
};

}  // namespace

ordered_json PublishResult::to_json() const {
  ordered_json out = ordered_json::object();
  out["id"] = id;
  out["contentHash"] = contentHash;
  out["technicallyVerified"] = technicallyVerified;
  out["missingDeps"] = missingDeps;
  out["guideIssues"] = guideIssues;
  if (orvaneExportPath) out["orvaneExportPath"] = *orvaneExportPath;
  if (bumpedFrom) out["bumpedFrom"] = *bumpedFrom;
  return out;
}

Result<FreePackageId> LocalStore::assign_free_package_id(const json& document) const {
  auto search = FreeVersionSearch::start(document);
  if (!search) return std::unexpected(std::move(search.error()));
  return search->next(root);
}

std::expected<PublishResult, PublishLocalError> LocalStore::publish_local(const json& document, bool migrate) const {
  auto search = FreeVersionSearch::start(document);
  if (!search) return std::unexpected(failed(std::move(search.error())));
  for (;;) {
    auto free = search->next(root);
    if (!free) return std::unexpected(failed(std::move(free.error())));
    auto read = dk::Document::from_json(free->document);
    if (!read) return std::unexpected(failed(std::move(read.error())));
    const std::string id = read->id();
    auto parsed = dk::PackageId::parse(id);
    if (!parsed) return std::unexpected(failed(std::move(parsed.error())));
    auto path = package_path(root, id);
    if (!path) return std::unexpected(failed(std::move(path.error())));
    // A three-part id names the file the search found free; when that name is taken by now, a
    // concurrent publish won it, and the search goes on to the next free version. A shorter id
    // names a file the search never tests, so its refusal stands.
    const bool searched = parsed->version.minor && parsed->version.patch;
    if (taken(*path)) {
      if (searched) continue;
      return std::unexpected(already_exists(id));
    }
    auto stored = stored_document(*read, free->document, migrate);
    if (!stored) return std::unexpected(failed(std::move(stored.error())));
    auto set = local_package_set(*this, *stored);
    if (!set) return std::unexpected(failed(std::move(set.error())));
    PublishResult result{
        .id = id,
        .contentHash = dk::content_hash(*stored),
        .technicallyVerified = dk::technically_verify(id, *set).has_value(),
        .missingDeps = dk::missing_dependencies(id, *set),
        .guideIssues = {},
        .orvaneExportPath = std::nullopt,
        .bumpedFrom = free->bumpedFrom,
    };
    if (auto made = platform::fs::create_directories(path->parent_path()); !made) {
      return std::unexpected(failed(io_err(made.error())));
    }
    // Both documents move in: a taken name starts the search's next candidate afresh.
    const json written =
        envelope(result.contentHash, std::move(*stored), std::move(free->document), id, result.technicallyVerified);
    const std::string text = envelope_text(written);
    if (auto created = platform::fs::create_exclusive(*path, text); !created) {
      if (created.error().code != EEXIST) return std::unexpected(failed(io_err(created.error())));
      if (searched) continue;
      return std::unexpected(already_exists(id));
    }
    keep_written_package(*this, *path, text, written, std::move(*read));
    return result;
  }
}

}  // namespace dodozir_avezedi_vid
