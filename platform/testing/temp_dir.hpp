#pragma once
// A folder of its own for one test, below TV_TEST_TMP (or the system's temporary folder), removed
// with everything in it when the test ends.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace test_support {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TV_TEST_TMP");
    std::filesystem::path parent =
        base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::random_device random;
    path_ = parent / ("tv-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
