#pragma once
// What the data root's files say, read once per version of each file. A draft or a package envelope
// of a large definition takes tens of milliseconds to read, and every save lists all drafts and
// packages, every validation and publish reads every package, all on the window's thread: each
// definition the user kept, and each version saved locally, made every later save and validation
// hold the window longer.
//
// A kept value stands only while it still gives what reading the file afresh gives. Its stamp
// (`platform::fs::stamp_of`) must be unchanged and settled: a file changed within the timestamp
// granularity of the moment it was read may have been rewritten since under the same stamp, so such
// an entry is checked against the file's bytes (a digest of them) until its stamp settles. A value a
// write put here is kept the same way, as the stamp taken after a write may already be another
// writer's. A listing drops the entries of the files it no longer found, so what is kept never
// outgrows the folders.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "definition_kernel/model/document.hpp"
#include "dodozir_avezedi_vid/drafts.hpp"
#include "dodozir_avezedi_vid/local_packages.hpp"
#include "platform/digest.hpp"
#include "platform/fs.hpp"

namespace dodozir_avezedi_vid {

// What a kept value is checked against: a digest of the bytes it was made of.
inline std::string digest_of(std::string_view bytes) { return platform::digest::sha256_hex(bytes); }

template <class Value>
class KeptReads {
 public:
  // Makes the value of the file's text, or of the failure to read it.
  using Parse = std::function<Result<Value>(Result<std::string> text)>;

  // What `parse` gives for the file at `path`, unless this version of it was read before. A failed
  // read is not kept, nor a value `keeps` refuses.
  Result<Value> get(const fs::path& path, const Parse& parse, bool (*keeps)(const Value&) = nullptr) {
    // Taken before the read: a file changed meanwhile is read again next time.
    auto stamped = platform::fs::stamp_of(path);
    const std::scoped_lock lock(mutex_);
    auto found = kept_.find(path);
    const bool same = stamped && found != kept_.end() && found->second.stamp == stamped->stamp;
    if (same && found->second.settled) return found->second.value;
    auto text = read_text(path);
    if (!stamped || !text) {
      if (found != kept_.end()) kept_.erase(found);
      return parse(std::move(text));
    }
    const std::string digest = same || !stamped->settled ? digest_of(*text) : std::string();
    if (same && found->second.digest == digest) {
      found->second.settled = stamped->settled;
      return found->second.value;
    }
    auto value = parse(std::move(text));
    if (value && (!keeps || keeps(*value)))
      kept_.insert_or_assign(path, Kept{stamped->stamp, stamped->settled, digest, *value});
    else if (found != kept_.end())
      kept_.erase(found);
    return value;
  }

  // Keeps what a write put at `path`, bytes of the digest given, so that the next read need not parse
  // them.
  void seed(const fs::path& path, const std::string& digest, Value value) {
    auto stamped = platform::fs::stamp_of(path);
    if (!stamped) return;
    const std::scoped_lock lock(mutex_);
    kept_.insert_or_assign(path, Kept{stamped->stamp, false, digest, std::move(value)});
  }

  // Drops every entry but those of `listed`, the files a listing found.
  void keep_only(const std::set<fs::path>& listed) {
    const std::scoped_lock lock(mutex_);
    std::erase_if(kept_, [&](const auto& entry) { return !listed.contains(entry.first); });
  }

  // How many files' values are kept.
  std::size_t size() {
    const std::scoped_lock lock(mutex_);
    return kept_.size();
  }

 private:
  struct Kept {
    platform::fs::Stamp stamp;
    bool settled = false;
    std::string digest;  // of the bytes the value was made of, while the stamp is unsettled
    Value value;
  };
  std::mutex mutex_;  // the commands run on several threads
  std::map<fs::path, Kept> kept_;
};

struct StoreReads {
  KeptReads<DraftSummary> draft_summaries;
  KeptReads<std::optional<PackageSummary>> package_summaries;
  // A package's submitted document as a definition; none when the file holds none to load.
  KeptReads<std::shared_ptr<const definition_kernel::Document>> package_definitions;
};

}  // namespace dodozir_avezedi_vid
