// The lock of a working folder: one chain of programs per folder, and the
// clean-up of a killed save's temporary file only under the lock.
#include "runtime/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/files.h"
#include "support/testutil.h"

namespace {

namespace lock = rt::folder_lock;
using testutil::read_file;
using testutil::write_file;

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

TEST(FolderLock, ASecondChainIsToldWhoRunsAndTouchesNothing) {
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

TEST(FolderLock, AFolderThatCannotTakeTheLockFileRunsWithout) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  testutil::TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(lock::take(dir.path()).kind, lock::Taken::kWithout);
  EXPECT_FALSE(std::filesystem::exists(dir / lock::kFileName));
}

TEST(FolderLock, TheCleanUpRunsOnlyWhenNoOtherChainRuns) {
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

TEST(FolderLock, ASaveUnderWayInTheOtherChainKeepsItsTemporaryFile) {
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

}  // namespace
