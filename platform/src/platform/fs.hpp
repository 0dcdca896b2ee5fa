#pragma once
// The small POSIX file layer every subsystem uses: whole-file reads and writes, atomic replacement,
// exclusive creation and folder creation. Operating-system failures carry the system's description
// followed by "(os error N)"; paths holding a NUL byte are refused before reaching the system.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

using Path = std::filesystem::path;

struct Error {
  int code = 0;  // errno value (EEXIST, ENOENT, ...); also set when the text is our own
  std::string text;

  // "No such file or directory (os error 2)".
  static Error from_errno(int code);
  const std::string& to_string() const { return text; }
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

enum class Kind { regular, directory, other };

// What the path names, following symbolic links; an error when it cannot be queried (absent included).
Result<Kind> kind_of(const Path& path);

Result<std::string> read_file(const Path& path);

// Creates the folder and every missing ancestor (mode 0777 before the file-creation mask). An existing
// folder is accepted; an existing non-folder fails with EEXIST.
Status create_directories(const Path& path);

// Replaces (or creates) the file so that readers see either the old or the new content: the bytes go
// to a temporary file in the same folder, are flushed, and the temporary file is renamed into place.
// `mode` applies to a newly written file, before the file-creation mask.
Status replace_file(const Path& path, std::string_view bytes, mode_t mode = 0666);

// Whether anything is at the path itself (lstat: a symbolic link counts, even a dangling one);
// false also when that cannot be queried.
bool entry_exists(const Path& path);

// What tells one version of a file from another without reading it: a file written anew, replaced
// or touched differs in one of these, unless it was changed again within the file system's timestamp
// granularity (below).
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  friend bool operator==(const Stamp&, const Stamp&) = default;
};
// A stamp and whether it shows every later change of the file. Files are stamped from a clock that
// moves in ticks (the kernel's coarse clock; whole seconds on some file systems), so a rewrite of the
// same size within the tick of the last change keeps every member as it was. A stamp taken more than
// that granularity after the file's last change is settled: any later change stamps the file
// differently. An unsettled one tells nothing yet (git's racily clean index entries).
struct Stamped {
  Stamp stamp;
  bool settled = false;
};
// The stamp of the file the path names, following symbolic links.
Result<Stamped> stamp_of(const Path& path);

struct Entry {
  std::string name;
  bool is_directory = false;  // following symbolic links; a dangling link is no folder
};
// The folder's entries in the order the system gives them, without "." and "..".
Result<std::vector<Entry>> list_directory(const Path& path);

// Removes a file (or a symbolic link itself).
Status remove_file(const Path& path);

// Creates the file with the bytes only when nothing exists under the path (EEXIST otherwise), also
// against a concurrent creator; readers never see a partly written file.
Status create_exclusive(const Path& path, std::string_view bytes, mode_t mode = 0666);

// Removes the temporary files that the two writes above left in `folder` when they were killed
// midway. Only regular files of exactly their naming (".{file name}.tmp-" and 16 lower-case hex
// digits) are looked at, and only those that no live write holds: each write keeps its temporary
// file locked until it is gone, and the system drops the lock of a killed one, so a write running
// meanwhile, in this process or another, keeps its file. Whatever cannot be checked is left.
void remove_stale_temporaries(const Path& folder);
// The same in `folder` and in every folder below it; symbolic links are not followed.
void remove_stale_temporaries_in_tree(const Path& folder);

}  // namespace platform::fs
