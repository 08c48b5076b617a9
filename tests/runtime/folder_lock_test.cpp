// The lock of a working folder: one chain of programs per folder, and the
// clean-up of a killed save's temporary file only under the lock; a lock
// file that is not one to write in, and one deleted or replaced under a
// chain.
#include "runtime/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "runtime/files.h"
#include "support/testutil.h"

namespace {

namespace lock = rt::folder_lock;
using testutil::read_file;
using testutil::write_file;

// Whatever a test took is let go: no lock outlives it.
class FolderLock : public testing::Test {
 protected:
  void TearDown() override { lock::release(); }
};

// Another chain on the folder: its own open lock file, locked, with its
// process id in it.
class OtherChain {
 public:
  OtherChain(const std::filesystem::path& folder, long pid) {
    fd_ = ::open((folder / lock::kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    const std::string text = std::to_string(pid) + "\n";
    EXPECT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  ~OtherChain() { end(); }
  // Ended, however: the kernel drops its lock.
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

TEST_F(FolderLock, ASecondChainIsToldWhoRunsAndTouchesNothing) {
  testutil::TempDir dir;
  OtherChain other(dir.path(), 4242);
  struct stat before {};
  ASSERT_EQ(::stat((dir / lock::kFileName).c_str(), &before), 0);

  const lock::Taken taken = lock::take(dir.path());
  EXPECT_EQ(taken.kind, lock::Taken::kRunning);
  EXPECT_EQ(taken.holder, 4242);
  EXPECT_FALSE(lock::held(dir.path()));
  EXPECT_EQ(lock::running_message(taken.holder), "TREVANIC is already running in this folder (process 4242)");
  EXPECT_EQ(read_file(dir / lock::kFileName), "4242\n");
  struct stat after {};
  ASSERT_EQ(::stat((dir / lock::kFileName).c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  // Once the other chain has ended, this one takes the folder, writes its
  // process id, and hands the lock on to the programs it starts.
  other.end();
  EXPECT_EQ(lock::take(dir.path()).kind, lock::Taken::kHeld);
  EXPECT_TRUE(lock::held(dir.path()));
  EXPECT_EQ(read_file(dir / lock::kFileName), std::to_string(::getpid()) + "\n");
  const char* fd_text = std::getenv(lock::kHandedOver);
  ASSERT_NE(fd_text, nullptr);
  const int fd = std::atoi(fd_text);
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the descriptor must stay open across exec";
  // Another descriptor on the file cannot lock it now.
  const int another = ::open((dir / lock::kFileName).c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(::flock(another, LOCK_EX | LOCK_NB), 0);
  ::close(another);
}

TEST_F(FolderLock, AFolderThatCannotTakeTheLockFileRunsWithout) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  testutil::TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(lock::take(dir.path()).kind, lock::Taken::kWithout);
  EXPECT_FALSE(std::filesystem::exists(dir / lock::kFileName));
}

TEST_F(FolderLock, TheCleanUpRunsOnlyWhenNoOtherChainRuns) {
  struct Case {
    const char* what;
    bool lock_file;
    bool other_runs;
    bool runs;
  };
  const Case cases[] = {
      {"no chain ever ran here", false, false, true},
      {"a chain ran and ended", true, false, true},
      {"a chain runs", true, true, false},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    std::optional<OtherChain> other;
    if (c.lock_file) {
      other.emplace(dir.path(), 77);
      if (!c.other_runs) other->end();
    }
    bool ran = false;
    EXPECT_EQ(lock::when_alone(dir.path(), [&] { ran = true; }), c.runs) << c.what;
    EXPECT_EQ(ran, c.runs) << c.what;
  }
}

TEST_F(FolderLock, ASaveUnderWayInTheOtherChainKeepsItsTemporaryFile) {
  testutil::TempDir dir;
  write_file(dir / "T6A", "A\r\n");
  write_file(dir / ".T6A.a1B2c3", "the other chain's save");
  {
    OtherChain other(dir.path(), 99);
    rt::FileTable files(dir.path());
    files.open(1, "T6A", rt::FileMode::kInput);
    EXPECT_EQ(files.read_line(1), "A");
    EXPECT_TRUE(std::filesystem::exists(dir / ".T6A.a1B2c3"));
  }
  // The other chain is gone: the next start's load takes the leftover away.
  rt::FileTable files(dir.path());
  files.open(1, "T6A", rt::FileMode::kInput);
  EXPECT_FALSE(std::filesystem::exists(dir / ".T6A.a1B2c3"));
}

// What a start in another process finds while this one holds the folder:
// the kind of its take, the holder it names, and whether its clean-up
// would run. The child lets go of the descriptors it was born with, as a
// process started apart has none of them.
struct SecondStart {
  lock::Taken::Kind kind = lock::Taken::kHeld;
  long holder = -1;
  bool alone = true;
};
SecondStart second_start(const std::filesystem::path& folder) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    lock::release();
    const lock::Taken taken = lock::take(folder);
    SecondStart seen{taken.kind, taken.holder, false};
    if (taken.kind != lock::Taken::kHeld) seen.alone = lock::when_alone(folder, [] {});
    [[maybe_unused]] ssize_t n = ::write(out[1], &seen, sizeof seen);
    ::_exit(0);
  }
  ::close(out[1]);
  SecondStart seen;
  EXPECT_EQ(::read(out[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return seen;
}

struct Look {
  bool there = false;
  mode_t type = 0;
  ino_t ino = 0;
  nlink_t links = 0;
};
Look look(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {true, st.st_mode & S_IFMT, st.st_ino, st.st_nlink};
}
bool operator==(const Look& a, const Look& b) {
  return a.there == b.there && a.type == b.type && a.ino == b.ino && a.links == b.links;
}

// A lock file under which a start would write its process id into another
// file, or hang, or lock nothing: the start is refused, says what is
// there, and changes nothing; once it is gone, the next start runs.
TEST_F(FolderLock, ALockFileThatIsNotOneToWriteInIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& lock, const std::filesystem::path& victim)> make;
    const char* problem;
  };
  const Case cases[] = {
      {"a link to another file", [](auto& lock, auto& victim) { std::filesystem::create_symlink(victim, lock); },
       "a symbolic link"},
      {"a link to a file not there",
       [](auto& lock, auto& victim) { std::filesystem::create_symlink(victim.string() + ".new", lock); },
       "a symbolic link"},
      {"a hard link to another file", [](auto& lock, auto& victim) { std::filesystem::create_hard_link(victim, lock); },
       "a hard link (the file has 2 names)"},
      {"a folder", [](auto& lock, auto&) { std::filesystem::create_directory(lock); }, "a folder"},
      {"a named pipe", [](auto& lock, auto&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, "a named pipe"},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir, elsewhere;
    const std::filesystem::path lock_file = dir / lock::kFileName, victim = elsewhere / "notes";
    write_file(victim, "the student's notes\n");
    c.make(lock_file, victim);
    const Look before = look(lock_file);

    const lock::Taken taken = lock::take(dir.path());
    EXPECT_EQ(taken.kind, lock::Taken::kRefused) << c.what;
    EXPECT_EQ(taken.problem, c.problem) << c.what;
    EXPECT_FALSE(lock::held(dir.path())) << c.what;
    EXPECT_EQ(std::getenv(lock::kHandedOver), nullptr) << c.what;
    EXPECT_EQ(read_file(victim), "the student's notes\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(victim.string() + ".new")) << c.what;
    EXPECT_TRUE(look(lock_file) == before) << c.what;

    std::filesystem::remove(lock_file);
    EXPECT_EQ(lock::take(dir.path()).kind, lock::Taken::kHeld) << c.what << ", then removed";
    EXPECT_EQ(read_file(lock_file), std::to_string(::getpid()) + "\n") << c.what;
    lock::release();
  }
  lock::Taken hard;
  hard.kind = lock::Taken::kRefused;
  hard.problem = "a hard link (the file has 2 names)";
  EXPECT_EQ(lock::refused_message(hard),
            "the lock file TREVANIC.LCK in this folder is a hard link (the file has 2 names); it is left as it is: "
            "remove it, then start again");
}

// The lock file deleted or replaced while a chain holds the folder: a
// second start is refused all the same, names no one it cannot be sure
// of, writes nothing, and its clean-up does not run; the chain still holds
// the folder.
TEST_F(FolderLock, ALockFileDeletedOrReplacedUnderAChainKeepsASecondStartOut) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& lock, const std::filesystem::path& victim)> tamper;
  };
  const Case cases[] = {
      {"deleted", [](auto& lock, auto&) { std::filesystem::remove(lock); }},
      {"replaced by another file",
       [](auto& lock, auto&) {
         write_file(lock.string() + ".other", "999\n");
         std::filesystem::rename(lock.string() + ".other", lock);
       }},
      {"replaced by a hard link",
       [](auto& lock, auto& victim) {
         std::filesystem::remove(lock);
         std::filesystem::create_hard_link(victim, lock);
       }},
      {"replaced by a link",
       [](auto& lock, auto& victim) {
         std::filesystem::remove(lock);
         std::filesystem::create_symlink(victim, lock);
       }},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir, elsewhere;
    const std::filesystem::path lock_file = dir / lock::kFileName, victim = elsewhere / "notes";
    write_file(victim, "1234\n");
    ASSERT_EQ(lock::take(dir.path()).kind, lock::Taken::kHeld) << c.what;
    c.tamper(lock_file, victim);
    const Look before = look(lock_file);
    const std::string content = std::filesystem::exists(lock_file) ? read_file(lock_file) : "";

    const SecondStart second = second_start(dir.path());
    EXPECT_EQ(second.kind, lock::Taken::kRunning) << c.what;
    EXPECT_EQ(second.holder, 0) << c.what;
    EXPECT_FALSE(second.alone) << c.what;
    EXPECT_TRUE(look(lock_file) == before) << c.what;
    if (before.there) {
      EXPECT_EQ(read_file(lock_file), content) << c.what;
    }
    EXPECT_EQ(read_file(victim), "1234\n") << c.what;
    EXPECT_TRUE(lock::held(dir.path())) << c.what;
    lock::release();

    // The chain gone, the folder is free again; only a lock file fit to
    // write in lets the next start run.
    const bool fit = !before.there || (before.type == S_IFREG && before.links == 1);
    EXPECT_EQ(lock::take(dir.path()).kind, fit ? lock::Taken::kHeld : lock::Taken::kRefused) << c.what;
    EXPECT_EQ(read_file(victim), "1234\n") << c.what;
    lock::release();
  }
}

// While this chain holds the folder its lock file names it; a second start
// in another process names it too.
TEST_F(FolderLock, ASecondStartInAnotherProcessNamesTheChain) {
  testutil::TempDir dir;
  ASSERT_EQ(lock::take(dir.path()).kind, lock::Taken::kHeld);
  const SecondStart second = second_start(dir.path());
  EXPECT_EQ(second.kind, lock::Taken::kRunning);
  EXPECT_EQ(second.holder, ::getpid());
  EXPECT_FALSE(second.alone);
}

// The mark of a chain: the process, and the folder whose lock it holds.
TEST_F(FolderLock, TheChainsMarkNamesTheProcessAndTheFolderItHolds) {
  testutil::TempDir dir;
  EXPECT_EQ(lock::chain_mark(), std::to_string(::getpid()));
  ASSERT_EQ(lock::take(dir.path()).kind, lock::Taken::kHeld);
  struct stat st {};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  EXPECT_EQ(lock::chain_mark(),
            std::to_string(::getpid()) + ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
  lock::release();
  EXPECT_EQ(lock::chain_mark(), std::to_string(::getpid()));
}

}  // namespace
