#pragma once
// What the data root's files say, read once per version of each file. A draft or a package envelope
// of a large definition takes tens of milliseconds to read, and every save lists all drafts and
// packages, every validation and publish reads every package, all on the window's thread: each
// definition the user kept, and each version saved locally, made every later save and validation
// hold the window longer. A file is read again once its stamp (`platform::fs::stamp_of`) changed.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "definition_kernel/model/document.hpp"
#include "dodozir_avezedi_vid/drafts.hpp"
#include "dodozir_avezedi_vid/local_packages.hpp"
#include "platform/fs.hpp"

namespace dodozir_avezedi_vid {

template <class Value>
class KeptReads {
 public:
  // What `read` gives for the file at `path`, unless this version of it was read before. A failed
  // read is not kept, nor a value `keeps` refuses.
  Result<Value> get(const fs::path& path, const std::function<Result<Value>()>& read,
                    bool (*keeps)(const Value&) = nullptr) {
    // Taken before the read: a file changed meanwhile is read again next time.
    auto stamp = platform::fs::stamp_of(path);
    if (!stamp) return read();
    const std::scoped_lock lock(mutex_);
    if (auto found = kept_.find(path); found != kept_.end() && found->second.stamp == *stamp) return found->second.value;
    auto value = read();
    if (value && (!keeps || keeps(*value))) kept_.insert_or_assign(path, Kept{*stamp, *value});
    return value;
  }

 private:
  struct Kept {
    platform::fs::Stamp stamp;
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
