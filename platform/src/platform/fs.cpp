#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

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

std::string random_suffix() {
  static thread_local std::random_device device;
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 2; ++i) {
    unsigned value = device();
    for (int j = 0; j < 8; ++j, value >>= 4) out += digits[value & 0xf];
  }
  return out;
}

// Writes the bytes to a new temporary file beside `path` and flushes them; returns its path.
Result<Path> write_temporary(const Path& path, std::string_view bytes, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    Path temp = path.parent_path() / ("." + path.filename().native() + ".tmp-" + random_suffix());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0) {
      if (errno == EEXIST && attempt < 8) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    auto written = write_all(fd.get(), bytes);
    if (written && ::fsync(fd.get()) != 0) written = std::unexpected(Error::from_errno(errno));
    if (written) written = fd.close();
    if (!written) {
      ::unlink(temp.c_str());
      return std::unexpected(written.error());
    }
    return temp;
  }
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
  if (::rename(temp->c_str(), path.c_str()) != 0) {
    Error error = Error::from_errno(errno);
    ::unlink(temp->c_str());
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
  if (::link(temp->c_str(), path.c_str()) != 0) linked = std::unexpected(Error::from_errno(errno));
  ::unlink(temp->c_str());
  return linked;
}

}  // namespace platform::fs
