#include "dodozir_avezedi_vid/publish_local.hpp"

#include <cerrno>
#include <limits>

#include "definition_kernel/engine/guide.hpp"
#include "definition_kernel/engine/technically_verify.hpp"
#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/ids.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "dodozir_avezedi_vid/store.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

namespace {

constexpr int candidate_versions = 10'000;
// A publish that finds its name taken by a concurrent one searches again this often at most; each
// lost race means another publish won, so a long streak of losses is vanishingly unlikely.
constexpr int publish_attempts = 64;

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
    out += issue.path + ": " + issue.message;
  }
  return out;
}

PublishLocalError failed(std::string text) { return PublishLocalError{PublishLocalError::Kind::failed, std::move(text)}; }

PublishLocalError already_exists(const std::string& id) {
  return PublishLocalError{PublishLocalError::Kind::already_exists,
                           "refuse overwrite: package '" + quoted_for_error(id) + "' already exists in local registry"};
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
  auto id = text_member(document, "id");
  if (!id) return std::unexpected("document missing id");
  auto parsed = dk::PackageId::parse(*id);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  dk::PackageId candidate = *parsed;
  candidate.version.minor = candidate.version.minor.value_or(0);
  candidate.version.patch = candidate.version.patch.value_or(0);
  const std::string base = candidate.to_string();
  for (int i = 0; i < candidate_versions; ++i) {
    const std::string text = candidate.to_string();
    auto path = package_path(root, text);
    if (!path) return std::unexpected(std::move(path.error()));
    if (!platform::fs::kind_of(*path)) {
      if (text == base) return FreePackageId{document, std::nullopt};
      json bumped = document;
      bumped["id"] = text;
      return FreePackageId{std::move(bumped), base};
    }
    bump(candidate.version);
  }
  return std::unexpected("could not find a free version for '" + quoted_for_error(parsed->namespace_) + "/" +
                         quoted_for_error(parsed->name) + "'");
}

std::expected<PublishResult, PublishLocalError> LocalStore::publish_local(const json& document, bool migrate) const {
  for (int attempt = 1;; ++attempt) {
    auto free = assign_free_package_id(document);
    if (!free) return std::unexpected(failed(std::move(free.error())));
    auto read = dk::Document::from_json(free->document);
    if (!read) return std::unexpected(failed(std::move(read.error())));
    const std::string id = read->id();
    auto parsed = dk::PackageId::parse(id);
    if (!parsed) return std::unexpected(failed(std::move(parsed.error())));
    auto path = package_path(root, id);
    if (!path) return std::unexpected(failed(std::move(path.error())));
    // A three-part name taken after the search found it free, or taken by the write below, went to
    // a concurrent publish: searching again gives what the two would give one after the other. A
    // shorter id names a file the search never tests, so its refusal stands.
    const bool searched = parsed->version.minor && parsed->version.patch;
    auto search_again = [&] { return searched && attempt < publish_attempts; };
    if (platform::fs::entry_exists(*path)) {
      if (search_again()) continue;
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
    const std::string text =
        envelope_text(result.contentHash, *stored, free->document, id, result.technicallyVerified);
    if (auto written = platform::fs::create_exclusive(*path, text); !written) {
      if (written.error().code != EEXIST) return std::unexpected(failed(io_err(written.error())));
      if (search_again()) continue;
      return std::unexpected(already_exists(id));
    }
    return result;
  }
}

}  // namespace dodozir_avezedi_vid
