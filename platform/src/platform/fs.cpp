#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

namespace platform::fs {

namespace {

// A path with a NUL byte would name a different, shorter path once handed to the system.
Status check_path(const Path& path) {
  if (path.native().find('\0') != std::string::npos)
    return std::unexpected(Error{EINVAL, "path contains a NUL byte"});
  if (path.empty()) return std::unexpected(Error::from_errno(ENOENT));
  return {};
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that a failing close is reported.
  Status close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return std::unexpected(Error::from_errno(errno));
    return {};
  }

 private:
  int fd_;
};

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Temporary files are named ".{file name}.tmp-" and 16 hexadecimal digits, beside the file.
constexpr std::string_view temporary_mark = ".tmp-";
constexpr std::size_t temporary_digits = 16;

std::string random_suffix() {
  static thread_local std::random_device device;
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < temporary_digits / 8; ++i) {
    unsigned value = device();
    for (int j = 0; j < 8; ++j, value >>= 4) out += digits[value & 0xf];
  }
  return out;
}

bool is_temporary_name(std::string_view name) {
  const std::size_t fixed = 1 + temporary_mark.size() + temporary_digits;
  if (name.size() <= fixed || name.front() != '.') return false;
  const std::string_view digits = name.substr(name.size() - temporary_digits);
  const bool hex =
      std::ranges::all_of(digits, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  return hex && name.substr(name.size() - temporary_digits - temporary_mark.size(), temporary_mark.size()) ==
                    temporary_mark;
}

// A temporary file written in full, and the open file that holds its lock until the file is gone.
struct Temporary {
  Path path;
  Fd holder;
};

// Locks a newly created temporary file for as long as `fd` stays open, so that the sweep of stale ones
// (remove_stale_temporaries) leaves it alone, in this process or another. False when the sweep took
// the file in the moment before the lock: it is no longer ours. A file system without locks is
// written without one: the sweep cannot lock such a file either, so it leaves it alone.
bool hold_as_live(int fd) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return true;
  struct stat st {};
  return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

// Writes the bytes to a new temporary file beside `path` and flushes them.
Result<Temporary> write_temporary(const Path& path, std::string_view bytes, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    Path temp =
        path.parent_path() / ("." + path.filename().native() + std::string(temporary_mark) + random_suffix());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0) {
      if (errno == EEXIST && attempt < 8) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    if (!hold_as_live(fd.get())) {
      if (attempt < 8) continue;
      return std::unexpected(Error::from_errno(ENOENT));
    }
    auto written = write_all(fd.get(), bytes);
    if (written && ::fsync(fd.get()) != 0) written = std::unexpected(Error::from_errno(errno));
    // A copy keeps the lock, so that a failing close (which some file systems report) still counts.
    Fd holder(written ? ::dup(fd.get()) : -1);
    if (written && holder.get() < 0) written = std::unexpected(Error::from_errno(errno));
    if (written) written = fd.close();
    if (!written) {
      ::unlink(temp.c_str());
      return std::unexpected(written.error());
    }
    return Temporary{std::move(temp), std::move(holder)};
  }
}

std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

timespec clock_now(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return t;
}

// How long after a change the file can be changed again and get the same times, by the clock the
// kernel stamps files from: none beyond that clock's tick, which is kept as a margin, or, on a file
// system that keeps whole seconds (both times without a fraction), two seconds, the coarsest any of
// them keeps.
std::int64_t timestamp_granularity_ns(const Stamp& stamp) {
  constexpr std::int64_t second = 1'000'000'000;
  if (stamp.modified_ns % second == 0 && stamp.changed_ns % second == 0) return 2 * second;
  static const std::int64_t tick = [] {
    timespec resolution{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0) return second;
    return std::max<std::int64_t>(nanoseconds(resolution), 1);
  }();
  return tick;
}

}  // namespace

Error Error::from_errno(int code) {
  char buffer[256];
  const char* description = ::strerror_r(code, buffer, sizeof buffer);
  return Error{code, std::string(description) + " (os error " + std::to_string(code) + ")"};
}

Result<Kind> kind_of(const Path& path) {
  if (auto ok = check_path(path); !ok) return std::unexpected(ok.error());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(Error::from_errno(errno));
  if (S_ISREG(st.st_mode)) return Kind::regular;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  return Kind::other;
}

Result<Stamped> stamp_of(const Path& path) {
  if (auto ok = check_path(path); !ok) return std::unexpected(ok.error());
  // Taken before the stat, on the clock the kernel stamps files from (which may lag the exact time by
  // more than its tick): a change after this moment is stamped no earlier than it.
  const std::int64_t now = nanoseconds(clock_now(CLOCK_REALTIME_COARSE));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(Error::from_errno(errno));
  const Stamp stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
  const std::int64_t last_change = std::max(stamp.modified_ns, stamp.changed_ns);
  return Stamped{stamp, now - last_change > timestamp_granularity_ns(stamp)};
}

bool entry_exists(const Path& path) {
  struct stat st {};
  return check_path(path) && ::lstat(path.c_str(), &st) == 0;
}

Result<std::vector<Entry>> list_directory(const Path& path) {
  if (auto ok = check_path(path); !ok) return std::unexpected(ok.error());
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::unexpected(Error::from_errno(errno));
  std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
  std::vector<Entry> out;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(Error::from_errno(errno));
      return out;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_directory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_directory = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(Entry{std::move(name), is_directory});
  }
}

Status remove_file(const Path& path) {
  if (auto ok = check_path(path); !ok) return ok;
  if (::unlink(path.c_str()) != 0) return std::unexpected(Error::from_errno(errno));
  return {};
}

Result<std::string> read_file(const Path& path) {
  if (auto ok = check_path(path); !ok) return std::unexpected(ok.error());
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(Error::from_errno(errno));
  struct stat st {};
  std::string out;
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

Status create_directories(const Path& path) {
  if (auto ok = check_path(path); !ok) return ok;
  auto is_directory = [&] {
    auto kind = kind_of(path);
    return kind && *kind == Kind::directory;
  };
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  int code = errno;
  if (code != ENOENT) {
    if (is_directory()) return {};
    return std::unexpected(Error::from_errno(code));
  }
  Path parent = path.parent_path();
  if (parent.empty() || parent == path) return std::unexpected(Error::from_errno(code));
  if (auto made = platform::fs::create_directories(parent); !made) return made;
  if (::mkdir(path.c_str(), 0777) == 0 || is_directory()) return {};
  return std::unexpected(Error::from_errno(errno));
}

Status replace_file(const Path& path, std::string_view bytes, mode_t mode) {
  if (auto ok = check_path(path); !ok) return ok;
  auto temp = write_temporary(path, bytes, mode);
  if (!temp) return std::unexpected(temp.error());
  if (::rename(temp->path.c_str(), path.c_str()) != 0) {
    Error error = Error::from_errno(errno);
    ::unlink(temp->path.c_str());
    return std::unexpected(error);
  }
  return {};
}

Status create_exclusive(const Path& path, std::string_view bytes, mode_t mode) {
  if (auto ok = check_path(path); !ok) return ok;
  auto temp = write_temporary(path, bytes, mode);
  if (!temp) return std::unexpected(temp.error());
  // link() publishes the complete file and, unlike rename(), refuses an existing target.
  Status linked;
  if (::link(temp->path.c_str(), path.c_str()) != 0) linked = std::unexpected(Error::from_errno(errno));
  ::unlink(temp->path.c_str());
  return linked;
}

namespace {

bool is_folder_itself(const Path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void sweep(const Path& folder, bool below) {
  auto entries = list_directory(folder);
  if (!entries) return;
  for (const Entry& entry : *entries) {
    // A link is not followed: it may lead out of the tree, or round it for ever.
    if (entry.is_directory && below && is_folder_itself(folder / entry.name)) sweep(folder / entry.name, below);
    if (entry.is_directory || !is_temporary_name(entry.name)) continue;
    const Path file = folder / entry.name;
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {
    }, named{};
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    // A live write holds the lock (or the file system cannot tell): the file is left alone.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only the file that was locked goes, should the name have been given to another meanwhile.
    if (::lstat(file.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(file.c_str());
  }
}

}  // namespace

void remove_stale_temporaries(const Path& folder) { sweep(folder, false); }

void remove_stale_temporaries_in_tree(const Path& folder) { sweep(folder, true); }

}  // namespace platform::fs
