// What the launcher writes in a folder that others may write into: a link
// is followed only when it is the user's own, only a regular file is
// replaced, nothing is opened that could wait, and a temporary file has a
// name no one can plant beforehand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "launcher/answer_check.h"
#include "launcher/out_file.h"
#include "review/print.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/answer_file.h"

namespace {

namespace fs = std::filesystem;

// Owner and group handed to planted links. Giving a file away takes root, so the parts that rely
// on it are skipped for other users.
constexpr uid_t kSomeoneElse = 65534;  // nobody

// A named pipe with a reader waiting on it: should anything open it for
// writing, the open goes through instead of hanging the test.
class WaitingPipe {
 public:
  // The pipe has to exist before the thread starts: with no file at the path, the reader's open
  // would fail at once and nobody would be waiting.
  explicit WaitingPipe(fs::path path) : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0644);
    reader_ = std::thread([this] {
      // A blocking open of a pipe for reading returns only when some writer opens the other end,
      // so the thread rests here for as long as the pipe is left alone.
      const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        char buf[64];
        // Whatever a writer sends is drained and dropped, so that it cannot block on a full pipe;
        // read gives 0 once the last writer has closed.
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        ::close(fd);
      }
      // Set on each way out, a failed open included, since the destructor loops until it sees this
      // or gets through itself.
      done_ = true;
    });
  }
  ~WaitingPipe() {
    // Lets the reader go, once it waits in its open (unless a writer
    // came).
    while (!done_) {
      // Without a reader, a nonblocking open for writing fails at once, so a try made before the
      // thread reaches its open is simply repeated. A blocking open could hang if the reader had
      // already gone. The pipe must still be at its path here: were it removed earlier, each try
      // would fail while the reader kept waiting.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread uses path_ and done_, so it must end before they are destroyed; destroying a
    // thread still joinable would also end the process.
    reader_.join();
  }
  // The reader holds this object's address, so it must stay where it was built; the tests
  // therefore use emplace on an optional.
  WaitingPipe(const WaitingPipe&) = delete;
  WaitingPipe& operator=(const WaitingPipe&) = delete;

 private:
  fs::path path_;
  std::atomic<bool> done_{false};
  std::thread reader_;
};

bool root() { return ::geteuid() == 0; }

// A symbolic link at where, to to, owned by another user.
void foreign_link(const fs::path& to, const fs::path& where) {
  fs::create_symlink(to, where);
  // lchown changes the link itself, where chown would change the file it leads to. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(::lchown(where.c_str(), kSomeoneElse, kSomeoneElse), 0);
}

// Names a write would leave: ".out.XXXXXX" and the like.
int dot_files(const fs::path& dir) {
  // The iterator leaves out "." and "..", so a folder without hidden names counts 0.
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') ++n;
  return n;
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  // stat follows links, so this is the mode of the file at the end. A failure gives 0, which
  // matches none of the modes expected here.
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(OutFile, WritesOnlyWhereTheRulesLetIt) {
  struct Case {
    const char* what;
    bool needs_root;
    // Runs in an empty folder before the write and sets up what the write finds at "out"; check
    // runs after it, whether the write was made or refused.
    std::function<void(const testutil::TempDir&)> plant;
    const char* error;  // the reason after "cannot write <dir>/out: "; empty when written
    std::function<void(const testutil::TempDir&)> check;
  };
  const Case cases[] = {
      {"a new file", false, [](auto&) {}, "",
       [](auto& d) { EXPECT_EQ(mode_of(d / "out"), 0640u) << "the usual mode under the umask"; }},
      {"a file there, mode 0600", false,
       [](auto& d) {
         // The mode is narrowed to 0600 because a new file would get 0640 here: the check can then
         // tell a kept mode from a fresh one.
         testutil::write_file(d / "out", "old");
         fs::permissions(d / "out", fs::perms::owner_read | fs::perms::owner_write);
       },
       "", [](auto& d) { EXPECT_EQ(mode_of(d / "out"), 0600u); }},
      {"a link of the user's own", false,
       [](auto& d) {
         // The link's text is relative, so it counts from the folder of the link, not from the
         // working folder. "kept" is searched for temporary files as well, since the common check
         // after each case looks only at the top folder.
         fs::create_directory(d / "kept");
         testutil::write_file(d / "kept" / "report", "old");
         fs::create_symlink("kept/report", d / "out");
       },
       "",
       [](auto& d) {
         EXPECT_EQ(fs::read_symlink(d / "out"), "kept/report");
         EXPECT_EQ(testutil::read_file(d / "kept" / "report"), "the report");
         EXPECT_EQ(dot_files(d / "kept"), 0);
       }},
      {"a link of the user's own to a file not there yet", false,
       [](auto& d) { fs::create_symlink(d / "new", d / "out"); }, "",
       [](auto& d) { EXPECT_EQ(testutil::read_file(d / "new"), "the report"); }},
      {"a hard link: its other name keeps the old content", false,
       [](auto& d) {
         // Both names share one file at first. Old content under "other" shows that "out" was
         // given a new file instead of being rewritten in place.
         testutil::write_file(d / "other", "keep");
         fs::create_hard_link(d / "other", d / "out");
       },
       "", [](auto& d) { EXPECT_EQ(testutil::read_file(d / "other"), "keep"); }},
      {"a link of another user", true,
       [](auto& d) {
         testutil::write_file(d / "victim", "keep");
         foreign_link(d / "victim", d / "out");
       },
       "it is a link of another user; it is not followed",
       [](auto& d) {
         EXPECT_EQ(testutil::read_file(d / "victim"), "keep");
         EXPECT_TRUE(fs::is_symlink(d / "out"));
       }},
      {"a link of the user's own to a link of another user", true,
       [](auto& d) {
         // The first link passes as the user's own, so this one is refused only if the owner is
         // looked at for each link on the way, not just for "out".
         testutil::write_file(d / "victim", "keep");
         foreign_link(d / "victim", d / "planted");
         fs::create_symlink("planted", d / "out");
       },
       "it leads to PLANTED, which is a link of another user; it is not followed",
       [](auto& d) { EXPECT_EQ(testutil::read_file(d / "victim"), "keep"); }},
      {"a folder", false, [](auto& d) { fs::create_directory(d / "out"); }, "it is a folder, not a regular file",
       [](auto& d) { EXPECT_TRUE(fs::is_empty(d / "out")); }},
  };
  // Set for the whole process and put back after the loop. A new file asked for with 0666 comes
  // out as 0640: 027 takes write from the group and everything from others.
  const mode_t mask = ::umask(027);
  for (const Case& c : cases) {
    if (c.needs_root && !root()) {
      std::printf("skipped without root (a link of another user cannot be made): %s\n", c.what);
      continue;
    }
    testutil::TempDir dir;
    c.plant(dir);
    std::string error;
    const bool written = launcher::write_out_file(dir / "out", "the report", error);
    std::string expected = c.error;
    // The folder's name is known only at run time, so the table holds the 7 letters PLANTED, and
    // the link's full path takes their place here.
    if (const auto at = expected.find("PLANTED"); at != std::string::npos)
      expected.replace(at, 7, (dir / "planted").string());
    if (expected.empty()) {
      EXPECT_TRUE(written) << c.what << ": " << error;
      // Read through "out", so for a link this is the content of the file it leads to.
      EXPECT_EQ(testutil::read_file(dir / "out"), "the report") << c.what;
    } else {
      EXPECT_FALSE(written) << c.what;
      EXPECT_EQ(error, "cannot write " + (dir / "out").string() + ": " + expected) << c.what;
    }
    c.check(dir);
    EXPECT_EQ(dot_files(dir.path()), 0) << c.what << ": no temporary file left";
  }
  ::umask(mask);
}

TEST(OutFile, ANamedPipeIsNeverOpened) {
  // The pipe is tried under its own name and then through the user's own link, which may be
  // followed but still ends at something that is no regular file.
  for (const bool through_link : {false, true}) {
    testutil::TempDir dir;
    std::optional<WaitingPipe> pipe;
    pipe.emplace(dir / "pipe");
    if (through_link) fs::create_symlink("pipe", dir / "out");
    const fs::path out = through_link ? dir / "out" : dir / "pipe";
    std::string error;
    EXPECT_FALSE(launcher::write_out_file(out, "the report", error)) << through_link;
    EXPECT_EQ(error, "cannot write " + out.string() + ": it is a named pipe, not a regular file") << through_link;
    // Ends the reader while the pipe is still there; the folder is removed only at the end of the
    // round.
    pipe.reset();
    EXPECT_EQ(dot_files(dir.path()), 0);
  }
}

// `trevanic report -o`, the launcher itself.
fs::path launcher_program() {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  // A variable set but empty counts as not set, and the path built into the test is used.
  return (dir && *dir ? fs::path(dir) : fs::path(TREVANIC_BUILT_PROGRAMS)) / "trevanic";
}

struct Outcome {
  int status;
  std::string err;
};

Outcome report_to(const fs::path& folder, const fs::path& out) {
  // The error text is caught inside the tested folder and removed after reading, so it does not
  // stay among the files there. The paths go to the shell in single quotes and so must not hold
  // one themselves.
  const fs::path err = folder / "err.txt";
  // A hang would be cut at 60 s and show as status 124.
  const std::string command = "timeout 60 '" + launcher_program().string() + "' report --dir '" + folder.string() +
                              "' -o '" + out.string() + "' </dev/null >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  // timeout passes on the launcher's own status; -1 stands for a command that did not exit
  // normally.
  Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testutil::read_file(err)};
  fs::remove(err);
  return r;
}

TEST(ReportOutput, ThePlantedNamesOfASharedFolderAreRefusedInOneLine) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6A", testtwo::answer_file::fresh(80));
  testutil::write_file(dir / "T6B", testtwo::answer_file::fresh(65));
  {
    // The inner block ends the reader before the pipe is removed further down, as the destructor
    // needs the pipe in place.
    WaitingPipe pipe(dir / "report.txt");
    const Outcome r = report_to(dir.path(), dir / "report.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trevanic report: cannot write " + (dir / "report.txt").string() +
                         ": it is a named pipe, not a regular file\n");
  }
  // Still a pipe: the refused write did not put a regular file in its place.
  EXPECT_EQ(fs::symlink_status(dir / "report.txt").type(), fs::file_type::fifo);
  fs::remove(dir / "report.txt");
  // The user's own link is followed.
  fs::create_symlink("kept.txt", dir / "report.txt");
  EXPECT_EQ(report_to(dir.path(), dir / "report.txt").status, 0);
  // kept.txt did not exist before, so the run made it through the link; both answer files are
  // fresh, hence this text.
  EXPECT_NE(testutil::read_file(dir / "kept.txt").find("No answers yet"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dir / "report.txt"));
  if (!root()) {
    std::printf("skipped without root: a link of another user\n");
    return;
  }
  testutil::write_file(dir / "victim", "keep");
  foreign_link(dir / "victim", dir / "planted.txt");
  const Outcome r = report_to(dir.path(), dir / "planted.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "trevanic report: cannot write " + (dir / "planted.txt").string() +
                       ": it is a link of another user; it is not followed\n");
  EXPECT_EQ(testutil::read_file(dir / "victim"), "keep");
}

TEST(SetAside, WhatIsPlantedUnderAGuessableNameIsNeitherRemovedNorFollowed) {
  // The fresh file was once made as ".T6A.fresh-<process id>", after
  // removing whatever had that name.
  testutil::TempDir dir;
  testutil::write_file(dir / "T6A", testutil::lines(3, "A"));
  testutil::write_file(dir / "target", "mine");
  // set_aside runs inside this process, so getpid gives the very number that such a name would
  // carry.
  const fs::path planted = dir / (".T6A.fresh-" + std::to_string(::getpid()));
  fs::create_symlink(dir / "target", planted);
  std::string kept, error;
  ASSERT_TRUE(answer_check::set_aside(dir.path(), "T6A", 80, "20250102-030405", kept, error)) << error;
  EXPECT_EQ(testutil::read_file(dir / "T6A"), testtwo::answer_file::fresh(80));
  // kept comes back as the name, within the folder, under which the old three records now stand.
  EXPECT_EQ(testutil::read_file(dir / kept), testutil::lines(3, "A"));
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(fs::read_symlink(planted), dir / "target");
  EXPECT_EQ(testutil::read_file(dir / "target"), "mine");
  EXPECT_EQ(dot_files(dir.path()), 1) << "only the planted name";
}

// The saved screen of the score analysis (Ctrl-P) keeps the rules as it
// stands: a new name made with O_EXCL, so that nothing planted under the
// names it picks is followed, opened or replaced.
TEST(SavedScreen, WhatIsPlantedUnderItsNamesIsLeftAsItIs) {
  testutil::TempDir dir;
  std::tm t{};
  // Years count from 1900 and months from 0, so 126 and 0 mean January 2026, and the whole is
  // 03:04 on the 2nd, as in stem below. With -1, mktime works out daylight saving itself.
  t.tm_year = 126, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  const std::string stem = "SCREEN-2026-01-02-0304";
  testutil::write_file(dir / "victim", "keep");
  fs::create_symlink(dir / "victim", dir / (stem + ".TXT"));
  // A link to nothing: a test that follows links would call this name free, and a plain create
  // would then make "nowhere".
  fs::create_symlink(dir / "nowhere", dir / (stem + "-2.TXT"));
  std::optional<WaitingPipe> pipe;
  pipe.emplace(dir / (stem + "-3.TXT"));
  rt::Headless h(dir.path());
  h.run([when](rt::System& sys) { review::print_screen(sys, when); }, "REVIEW61");
  pipe.reset();
  // The plain name, -2 and -3 are all taken, so the first free one is -4.
  const std::string said = "[Ctrl-P] Screen saved to " + stem + "-4.TXT in the working folder";
  EXPECT_EQ(h.screen().text_at(25, 4, static_cast<int>(said.size())), said);
  EXPECT_EQ(fs::symlink_status(dir / (stem + "-4.TXT")).type(), fs::file_type::regular);
  EXPECT_EQ(testutil::read_file(dir / "victim"), "keep");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(fs::symlink_status(dir / (stem + "-3.TXT")).type(), fs::file_type::fifo);
}

}  // namespace
