// The launcher's copy of the bundled files into a working folder, with
// something planted in the folder under the name its temporary files once
// had (the file's name, ".new-" and the process id, which a process can
// know before it starts the launcher in its own place): nothing planted is
// written through, opened or kept as a content file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_dir() {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  return dir && *dir ? fs::path(dir) : fs::path(TREVANIC_BUILT_PROGRAMS);
}

std::vector<fs::path> bundled() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(TREVANIC_SOURCE) / "data")) files.push_back(e.path());
  return files;
}

// Runs the launcher on work with no terminal (so GREET6 does not start),
// after plant has made its things under the names of this very process,
// which the launcher then is. True when it ended.
bool launch_after(const fs::path& work, const std::function<void(pid_t self)>& plant) {
  const pid_t child = ::fork();
  if (child == 0) {
    plant(::getpid());
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string launcher = (program_dir() / "trevanic").string();
    ::execl(launcher.c_str(), "trevanic", "--dir", work.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return false;
}

TEST(LauncherCopy, NothingPlantedUnderAnOldTemporaryNameIsWrittenThrough) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& planted, const fs::path& elsewhere)> plant;
    fs::file_type kind;
  };
  const Case cases[] = {
      {"a link to another file",
       [](auto& planted, auto& elsewhere) { fs::create_symlink(elsewhere / "notes", planted); },
       fs::file_type::symlink},
      {"a link to a file not there",
       [](auto& planted, auto& elsewhere) { fs::create_symlink(elsewhere / "nothing", planted); },
       fs::file_type::symlink},
      {"a hard link to another file",
       [](auto& planted, auto& elsewhere) { fs::create_hard_link(elsewhere / "notes", planted); },
       fs::file_type::regular},
      {"a named pipe", [](auto& planted, auto&) { ::mkfifo(planted.c_str(), 0644); }, fs::file_type::fifo},
  };
  const std::vector<fs::path> files = bundled();
  ASSERT_FALSE(files.empty());
  for (const Case& c : cases) {
    testutil::TempDir work, elsewhere;
    testutil::write_file(elsewhere / "notes", "the student's notes\n");
    std::vector<fs::path> planted;
    ASSERT_TRUE(launch_after(work.path(),
                             [&](pid_t self) {
                               for (const fs::path& from : files)
                                 c.plant(work / (from.filename().string() + ".new-" + std::to_string(self)),
                                         elsewhere.path());
                             }))
        << c.what << ": the launcher hangs";

    EXPECT_EQ(testutil::read_file(elsewhere / "notes"), "the student's notes\n") << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere / "nothing"))) << c.what;
    std::map<std::string, fs::file_type> left;
    for (const auto& e : fs::directory_iterator(work.path()))
      left[e.path().filename().string()] = e.symlink_status().type();
    for (const fs::path& from : files) {
      const std::string name = from.filename().string();
      const fs::path to = work / name;
      ASSERT_EQ(left[name], fs::file_type::regular) << c.what << ": " << name;
      EXPECT_EQ(fs::hard_link_count(to), 1u) << c.what << ": " << name;
      EXPECT_EQ(testutil::read_file(to), testutil::read_file(from)) << c.what << ": " << name;
      EXPECT_EQ(fs::status(to).permissions() & fs::perms::mask,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
          << c.what << ": " << name;
      left.erase(name);
    }
    // What was planted stays as it was, and nothing else is left: no
    // temporary file of the copy.
    left.erase("TREVANIC.LCK");
    EXPECT_EQ(left.size(), files.size()) << c.what;
    for (const auto& [name, kind] : left) {
      EXPECT_NE(name.find(".new-"), std::string::npos) << c.what << ": " << name << " left in the folder";
      EXPECT_EQ(kind, c.kind) << c.what << ": " << name;
    }
  }
}

}  // namespace
