/*
 * Exercises the file helpers, the environment lookups and utf8_lossy against the real file system
 * and process. The Files fixture gives each of its tests a fresh folder, and names lists that
 * folder, so a test can show that no temporary file stays behind. The sweep tests set abandoned
 * temporary files beside ones still in use, held either by a forked Writer process or by real
 * writes that race with a sweeping thread. Expected error texts carry Linux error numbers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/text.hpp"

namespace {

namespace fs = std::filesystem;
namespace pfs = platform::fs;
using pfs::create_exclusive;
using pfs::Kind;
using pfs::kind_of;
using pfs::read_file;
using pfs::replace_file;

struct Files : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    const char* base = std::getenv("TV_TEST_TMP");
    std::random_device random;
    // The random part keeps test processes that run at the same time out of each other's folders.
    dir = (base ? fs::path(base) : fs::temp_directory_path()) / ("fs-" + std::to_string(random()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    // Names with a leading dot are listed too, which is how a leftover temporary file would show.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Files, ReplaceWritesWholeFilesAndLeavesNothingElse) {
  replace_file(dir / "a.json", "first").value();
  replace_file(dir / "a.json", "second, longer").value();
  EXPECT_EQ(read_file(dir / "a.json").value(), "second, longer");
  // An empty text must replace the old one as well; skipping the write would leave the second text
  // in place.
  replace_file(dir / "a.json", "").value();
  EXPECT_EQ(read_file(dir / "a.json").value(), "");
  // Three replacements leave one entry, so their temporary files are gone.
  EXPECT_EQ(names(), std::vector<std::string>{"a.json"});

  std::string big(300000, 'x');
  replace_file(dir / "big", big).value();
  EXPECT_EQ(read_file(dir / "big").value(), big);
}

TEST_F(Files, ModeOfNewFiles) {
  replace_file(dir / "secret.json", "{}", 0600).value();
  struct stat st {};
  ASSERT_EQ(::stat((dir / "secret.json").c_str(), &st), 0);
  // The mask drops the file type bits. The usual umasks clear only group and other bits, so 0600
  // comes through unchanged.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Files, ExclusiveCreateNeverOverwrites) {
  create_exclusive(dir / "env.json", "one").value();
  // The refused call must leave both the first content and the folder as they were, which the last
  // two checks show.
  auto again = create_exclusive(dir / "env.json", "two");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, EEXIST);
  EXPECT_EQ(again.error().text, "File exists (os error 17)");
  EXPECT_EQ(read_file(dir / "env.json").value(), "one");
  EXPECT_EQ(names(), std::vector<std::string>{"env.json"});
}

TEST_F(Files, Errors) {
  EXPECT_EQ(read_file(dir / "missing").error().text, "No such file or directory (os error 2)");
  EXPECT_EQ(read_file(dir / "missing").error().code, ENOENT);
  EXPECT_EQ(read_file(dir).error().text, "Is a directory (os error 21)");
  EXPECT_EQ(replace_file(dir / "missing" / "a", "x").error().text, "No such file or directory (os error 2)");
  EXPECT_EQ(replace_file(dir, "x").error().code, EISDIR);
  EXPECT_EQ(kind_of(dir / "missing").error().code, ENOENT);
  EXPECT_EQ(names(), std::vector<std::string>{});

  // The length is given because a plain literal would end at the NUL. If the path were cut there,
  // the write would create a file named "a", and the empty listing below shows that it did not.
  std::string with_nul = (dir / "a").string() + std::string("\0b", 2);
  EXPECT_EQ(replace_file(with_nul, "x").error().text, "path contains a NUL byte");
  EXPECT_EQ(read_file(with_nul).error().code, EINVAL);
  EXPECT_FALSE(pfs::create_directories(with_nul));
  EXPECT_FALSE(kind_of(with_nul));
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(Files, CreateDirectories) {
  pfs::create_directories(dir / "a" / "b" / "c").value();
  // A folder that exists already counts as success, while a regular file in its place, further
  // down, is an error.
  pfs::create_directories(dir / "a" / "b").value();
  EXPECT_EQ(kind_of(dir / "a" / "b" / "c").value(), Kind::directory);
  replace_file(dir / "f", "x").value();
  EXPECT_EQ(kind_of(dir / "f").value(), Kind::regular);
  EXPECT_EQ(pfs::create_directories(dir / "f").error().text, "File exists (os error 17)");
  EXPECT_EQ(pfs::create_directories(dir / "f" / "g").error().text, "Not a directory (os error 20)");
}

TEST_F(Files, ListingRemovalAndLinks) {
  pfs::create_directories(dir / "sub").value();
  replace_file(dir / "f.json", "x").value();
  fs::create_directory_symlink(dir / "sub", dir / "to-sub");
  fs::create_symlink(dir / "gone", dir / "dangling");

  auto listed = pfs::list_directory(dir).value();
  std::map<std::string, bool> folders;
  for (const auto& entry : listed) folders[entry.name] = entry.is_directory;
  // is_directory tells about what a link leads to: the link to a folder is true, and the dangling
  // one false without failing the listing.
  EXPECT_EQ(folders, (std::map<std::string, bool>{
                         {"dangling", false}, {"f.json", false}, {"sub", true}, {"to-sub", true}}));
  EXPECT_EQ(pfs::list_directory(dir / "f.json").error().text, "Not a directory (os error 20)");
  EXPECT_EQ(pfs::list_directory(dir / "none").error().code, ENOENT);

  // A dangling link is there itself although what it names is not.
  EXPECT_TRUE(pfs::entry_exists(dir / "dangling"));
  EXPECT_FALSE(kind_of(dir / "dangling"));
  EXPECT_FALSE(pfs::entry_exists(dir / "none"));
  // Removal acts on the link itself, so a missing target does not matter.
  pfs::remove_file(dir / "dangling").value();
  pfs::remove_file(dir / "f.json").value();
  EXPECT_FALSE(pfs::entry_exists(dir / "f.json"));
  EXPECT_EQ(pfs::remove_file(dir / "f.json").error().text, "No such file or directory (os error 2)");
  // Linux answers EISDIR when a folder is unlinked, so remove_file never takes a folder away, not
  // even an empty one.
  EXPECT_EQ(pfs::remove_file(dir / "sub").error().code, EISDIR);
  EXPECT_EQ(names(), (std::vector<std::string>{"sub", "to-sub"}));
}

// A file that a process keeps open and locked, as a write does with its temporary file, until the
// process is killed.
class Writer {
 public:
  explicit Writer(const fs::path& file) {
    // The child sends one byte once it holds the lock and the parent waits for it, so the file
    // exists and is locked when the constructor returns.
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      // _exit leaves out the exit handlers and the buffered output that the child inherited from
      // the test process.
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(1);
      ::pause();
    }
    char byte = 0;
    ::close(ready[1]);
    // The parent has closed its own write end, so a child that exits early makes this read return
    // 0 instead of blocking for good.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
  }
  ~Writer() { kill(); }
  void kill() {
    // Covers a failed fork and a second call, from the destructor after an explicit kill. It also
    // keeps -1 away from ::kill, where it would signal every process that may be signalled.
    // Waiting for the child makes sure that its lock is gone on return.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(Files, TheSweepRemovesOnlyTemporaryFilesThatNoLiveWriteHolds) {
  // Both names have the form of a temporary file: a dot, the file's name, ".tmp-" and 16
  // lower-case hex digits. Only the lock tells them apart.
  const std::string stale = ".a.json.tmp-0123456789abcdef", held = ".b.json.tmp-fedcba9876543210";
  // Each misses the form in one way: no leading dot, upper-case digits, 15 digits, 17 digits, no
  // file name, a suffix, an underscore for the hyphen, or no temporary part at all.
  const std::vector<std::string> look_alikes = {
      "a.json.tmp-0123456789abcdef",  ".a.json.tmp-0123456789ABCDEF",
      ".a.json.tmp-0123456789abcde",  ".a.json.tmp-0123456789abcdef0",
      ".tmp-0123456789abcdef",        ".a.json.tmp-0123456789abcdef.json",
      ".a.json.tmp_0123456789abcdef", "a.json"};
  for (const auto& name : look_alikes) std::ofstream(dir / name) << "x";
  std::ofstream(dir / stale) << "half";
  // The name fits here and for the link below, but neither is a regular file, so both must stay.
  pfs::create_directories(dir / ".c.json.tmp-0123456789abcdef").value();
  std::ofstream(dir / "target") << "kept";
  fs::create_symlink(dir / "target", dir / ".d.json.tmp-0123456789abcdef");
  Writer writer(dir / held);

  pfs::remove_stale_temporaries(dir);
  // Everything made above is expected back except the stale file.
  std::vector<std::string> kept = look_alikes;
  kept.insert(kept.end(), {held, ".c.json.tmp-0123456789abcdef", ".d.json.tmp-0123456789abcdef", "target"});
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);

  // Once the writer is killed its lock goes with it, and so does its file at the next sweep.
  writer.kill();
  pfs::remove_stale_temporaries(dir);
  kept.erase(std::find(kept.begin(), kept.end(), held));
  EXPECT_EQ(names(), kept);
  EXPECT_EQ(read_file(dir / "target").value(), "kept");
  pfs::remove_stale_temporaries(dir / "none");  // a folder that is not there is no error
}

// The sweep of a tree reaches every folder below, by the same rule, but follows no link.
TEST_F(Files, TheTreeSweepReachesEveryFolderBelowButNoLink) {
  const std::string stale = ".a.json.tmp-0123456789abcdef", held = ".b.json.tmp-fedcba9876543210";
  const fs::path deep = dir / "tree" / "x" / "y", outside = dir / "outside";
  fs::create_directories(deep);
  fs::create_directories(outside);
  // The folder outside holds the same stale name but can be reached only through the link, so its
  // file surviving proves that the link was not followed.
  for (const fs::path& folder : {dir / "tree", deep, outside}) std::ofstream(folder / stale) << "half";
  fs::create_directory_symlink(outside, dir / "tree" / "link");
  Writer writer(deep / held);

  pfs::remove_stale_temporaries_in_tree(dir / "tree");
  EXPECT_FALSE(fs::exists(dir / "tree" / stale));
  EXPECT_FALSE(fs::exists(deep / stale));
  EXPECT_TRUE(fs::exists(deep / held));
  EXPECT_TRUE(fs::exists(outside / stale));
}

// Writes hold their temporary files while they run, so a sweep meanwhile never takes one away.
TEST_F(Files, WritesRunningDuringASweepKeepTheirTemporaryFiles) {
  std::atomic<bool> writing = true;
  std::thread sweeper([&] {
    while (writing) pfs::remove_stale_temporaries(dir);
  });
  // Large texts and many rounds give the sweeper more chances to meet a temporary file halfway
  // through a write.
  const std::string bytes(64 * 1024, 'x');
  for (int i = 0; i < 300; ++i) {
    // EXPECT rather than ASSERT: leaving the test early would destroy a thread that is still
    // joinable, which terminates the process.
    EXPECT_TRUE(replace_file(dir / "a.json", bytes)) << i;
    // Needs a new name each round, since an existing file would be refused.
    EXPECT_TRUE(create_exclusive(dir / ("p" + std::to_string(i)), bytes)) << i;
  }
  // Must come before the join, as the sweeper loops until it sees the flag cleared.
  writing = false;
  sweeper.join();
}

TEST(Environment, Lookups) {
  // The second value is not valid UTF-8 and has to come back byte for byte.
  auto fixed = platform::env::from_map({{"A", "1"}, {"B", std::string("\xff", 1)}});
  EXPECT_EQ(fixed("A"), "1");
  EXPECT_EQ(fixed("B"), "\xff");
  EXPECT_EQ(fixed("C"), std::nullopt);

  auto process = platform::env::process_environment();
  // Needs PATH to be set, because a string cannot be built from a null pointer.
  EXPECT_EQ(process("PATH"), std::string(std::getenv("PATH")));
  EXPECT_EQ(process("TV_SURELY_UNSET_VARIABLE_FOR_TESTS"), std::nullopt);
  // The view holds six bytes with a NUL inside. Cut at the NUL it would name PATH and find it, so
  // nullopt shows that the whole name counts.
  EXPECT_EQ(process(std::string_view("PATH\0X", 6)), std::nullopt);
}

TEST(Utf8Lossy, ReplacesInvalidBytes) {
  EXPECT_EQ(platform::text::utf8_lossy("plain é"), "plain é");
  // The literal is split because a hex escape would take the "b" as another digit. FF can begin no
  // sequence and the final C3 lacks its second byte, so each becomes EF BF BD.
  EXPECT_EQ(platform::text::utf8_lossy("a\xff"
                                       "b\xC3"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

}  // namespace
