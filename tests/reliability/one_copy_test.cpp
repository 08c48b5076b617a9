// One chain of programs per working folder, with the real programs in real
// terminals: a second start on a folder in use says so and touches
// nothing, however it is started; the temporary file of a save under way
// in the first window stays; a chain that ends or is killed leaves the
// folder free. The lock file deleted or replaced under a chain neither
// lets a second one in nor ends the first; a lock file that is a link, a
// hard link or no file at all stops the start with one line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/vtdriver.h"
#include "workfolder.h"

namespace {

using reliability::program;
using reliability::WorkFolder;

std::map<std::string, std::string> snapshot(const WorkFolder& f) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(f.path()))
    files[e.path().filename().string()] = testutil::read_file(e.path());
  return files;
}

bool main_menu_shown(const vt::Terminal& t) { return t.text_at(2, 28, 11) == " Main Menu "; }

class OneCopyPerFolder : public testing::TestWithParam<bool> {};

TEST_P(OneCopyPerFolder, ASecondStartIsRefusedAndTouchesNothing) {
  WorkFolder f;
  // The first window: GREET6 (started by the launcher, or directly), then
  // HUB6 in its place; the lock goes along.
  const std::vector<std::string> first_start =
      GetParam() ? std::vector<std::string>{program("trevanic"), "--dir", f.path().string()}
                 : std::vector<std::string>{program("GREET6")};
  vt::Terminal first(first_start, vt::Options().in(f.path()));
  ASSERT_TRUE(first.wait_for_text(4, 19, "TREVANIC SAT Practice Program")) << first.screen_text();
  first.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(first.wait_for(main_menu_shown)) << first.screen_text();
  // A save of the first window under way: its temporary file is there.
  f.write(".T6A.a1B2c3", "half a save");
  const auto before = snapshot(f);
  const std::string message =
      "TREVANIC is already running in this folder (process " + std::to_string(first.pid()) + ")";

  const std::vector<std::vector<std::string>> second_starts = {
      {program("HUB6")},
      {program("EXAM6A")},
      {program("GREET6")},
      {program("trevanic"), "--dir", f.path().string()},
  };
  for (const auto& argv : second_starts) {
    vt::Terminal second(argv, vt::Options().in(f.path()));
    auto status = second.wait_exit();
    ASSERT_TRUE(status) << argv[0] << " still runs:\n" << second.screen_text();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << argv[0] << ": status " << *status;
    EXPECT_TRUE(second.contains(message)) << argv[0] << ":\n" << second.screen_text();
    // One line, and the terminal never taken.
    EXPECT_EQ(second.output().find('\n'), second.output().size() - 1) << testing::PrintToString(second.output());
    EXPECT_EQ(second.screen_switches(), 0) << argv[0];
    EXPECT_TRUE(vt::same_modes(second.modes_before(), second.modes_now())) << argv[0];
    EXPECT_EQ(snapshot(f), before) << argv[0] << " touched the folder";
  }
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(main_menu_shown(first));

  // The first window ends; the folder is free, and the next start's load
  // takes away what the killed save would have left.
  first.key(VTERM_KEY_ESCAPE);
  auto status = first.wait_exit();
  ASSERT_TRUE(status) << first.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  vt::Terminal next({program("HUB6")}, vt::Options().in(f.path()));
  ASSERT_TRUE(next.wait_for(main_menu_shown)) << next.screen_text();
  EXPECT_FALSE(std::filesystem::exists(f / ".T6A.a1B2c3"));
  next.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(next.wait_exit());
}

INSTANTIATE_TEST_SUITE_P(FirstStart, OneCopyPerFolder, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Launcher" : "Greet6"; });

TEST(OneCopyAfterAKill, AKilledChainNeverBlocksTheNextStart) {
  WorkFolder f;
  {
    vt::Terminal killed({program("EXAM6A")}, vt::Options().in(f.path()));
    ASSERT_TRUE(killed.wait_for_text(5, 25, "[A]   Take test")) << killed.screen_text();
    killed.signal(SIGKILL);
    ASSERT_TRUE(killed.wait_exit());
  }
  vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for(main_menu_shown)) << t.screen_text();
}

// The folder as it stands, never following a link nor opening anything but
// a regular file: each name with its kind, and a file's content or a
// link's target.
std::map<std::string, std::string> entries(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::file_status st = e.symlink_status();
    std::string& what = out[e.path().filename().string()];
    if (std::filesystem::is_symlink(st))
      what = "link to " + std::filesystem::read_symlink(e.path()).string();
    else if (std::filesystem::is_regular_file(st))
      what =
          "file " + std::to_string(std::filesystem::hard_link_count(e.path())) + ": " + testutil::read_file(e.path());
    else
      what = "kind " + std::to_string(static_cast<int>(st.type()));
  }
  return out;
}

const std::vector<std::vector<std::string>> second_starts(const WorkFolder& f) {
  return {
      {program("HUB6")}, {program("EXAM6A")}, {program("GREET6")}, {program("trevanic"), "--dir", f.path().string()}};
}

// A start that must not run: status 1, one line holding words, the
// terminal never taken.
void expect_refused(const std::vector<std::string>& argv, const WorkFolder& f, const std::string& words) {
  vt::Terminal t(argv, vt::Options().in(f.path()));
  auto status = t.wait_exit();
  ASSERT_TRUE(status) << argv[0] << " still runs:\n" << t.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << argv[0] << ": status " << *status;
  EXPECT_NE(t.output().find(words), std::string::npos) << argv[0] << ": " << testing::PrintToString(t.output());
  EXPECT_EQ(t.output().find('\n'), t.output().size() - 1) << testing::PrintToString(t.output());
  EXPECT_EQ(t.screen_switches(), 0) << argv[0];
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now())) << argv[0];
}

struct NotALockFile {
  const char* name;
  std::function<void(const std::filesystem::path& lock, const std::filesystem::path& victim)> make;
  const char* problem;
};

void PrintTo(const NotALockFile& c, std::ostream* os) { *os << c.name; }

class LockFileNotOneToWriteIn : public testing::TestWithParam<NotALockFile> {};

// Whatever starts the chain says what is there and stops; the file the
// name leads to keeps its content, a link to nothing stays one, and the
// folder is as it was.
TEST_P(LockFileNotOneToWriteIn, TheStartSaysSoAndTouchesNothing) {
  WorkFolder f;
  testutil::TempDir elsewhere;
  const std::filesystem::path victim = elsewhere / "notes";
  testutil::write_file(victim, "export PATH=/usr/bin\n");
  GetParam().make(f / "TREVANIC.LCK", victim);
  const auto before = entries(f.path());
  for (const auto& argv : second_starts(f)) {
    expect_refused(argv, f,
                   std::string("the lock file TREVANIC.LCK in ") +
                       (argv.size() > 1 ? f.path().string() + " is " : "this folder is ") + GetParam().problem);
    EXPECT_EQ(entries(f.path()), before) << argv[0] << " touched the folder";
    EXPECT_EQ(testutil::read_file(victim), "export PATH=/usr/bin\n") << argv[0];
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "nothing")) << argv[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LockFileNotOneToWriteIn,
    testing::Values(
        NotALockFile{"LinkToAFile", [](auto& lock, auto& victim) { std::filesystem::create_symlink(victim, lock); },
                     "a symbolic link"},
        NotALockFile{
            "LinkToNothing",
            [](auto& lock, auto& victim) { std::filesystem::create_symlink(victim.parent_path() / "nothing", lock); },
            "a symbolic link"},
        NotALockFile{"HardLink", [](auto& lock, auto& victim) { std::filesystem::create_hard_link(victim, lock); },
                     "a hard link (the file has 2 names)"},
        NotALockFile{"Folder", [](auto& lock, auto&) { std::filesystem::create_directory(lock); }, "a folder"},
        NotALockFile{"NamedPipe", [](auto& lock, auto&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); },
                     "a named pipe"}),
    [](const testing::TestParamInfo<NotALockFile>& p) { return p.param.name; });

struct Tampering {
  const char* name;
  std::function<void(const std::filesystem::path& lock, const std::filesystem::path& victim)> apply;
  bool fit_after;  // what is left under the name is a lock file a later start takes
};

void PrintTo(const Tampering& c, std::ostream* os) { *os << c.name; }

class LockFileTamperedUnderAChain : public testing::TestWithParam<Tampering> {};

// The chain's lock file deleted or replaced while it runs (GREET6, then
// HUB6): a second start is refused all the same and touches nothing; the
// chain goes on through its next program starts (HUB6 to EXAM6A and back),
// puts a deleted file back with its process id and leaves anything else
// under the name as it is; it ends with the terminal restored. Then the
// folder is free, unless what was put under the name is no lock file.
TEST_P(LockFileTamperedUnderAChain, NeitherLetsASecondChainInNorEndsTheFirst) {
  WorkFolder f;
  testutil::TempDir elsewhere;
  const std::filesystem::path victim = elsewhere / "notes", lock = f / "TREVANIC.LCK";
  testutil::write_file(victim, "4242\n");
  vt::Terminal first({program("GREET6")}, vt::Options().in(f.path()));
  ASSERT_TRUE(first.wait_for_text(4, 19, "TREVANIC SAT Practice Program")) << first.screen_text();
  first.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(first.wait_for(main_menu_shown)) << first.screen_text();
  ASSERT_EQ(f.read("TREVANIC.LCK"), std::to_string(first.pid()) + "\n");

  GetParam().apply(lock, victim);
  const auto tampered = entries(f.path());
  for (const auto& argv : second_starts(f)) {
    expect_refused(argv, f, "TREVANIC is already running in this folder");
    EXPECT_EQ(entries(f.path()), tampered) << argv[0] << " touched the folder";
  }

  // Two program starts of the first chain: into the module and back.
  first.type("a");
  ASSERT_TRUE(first.wait_for_text(5, 25, "[A]   Take test")) << first.screen_text();
  first.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(first.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << first.screen_text();
  first.type("y");
  ASSERT_TRUE(first.wait_for(main_menu_shown)) << first.screen_text();
  EXPECT_TRUE(first.running());
  if (std::string(GetParam().name) == "Deleted") {
    std::map<std::string, std::string> back = tampered;
    back["TREVANIC.LCK"] = "file 1: " + std::to_string(first.pid()) + "\n";
    EXPECT_EQ(entries(f.path()), back);
    expect_refused({program("HUB6")}, f,
                   "TREVANIC is already running in this folder (process " + std::to_string(first.pid()) + ")");
  } else {
    EXPECT_EQ(entries(f.path()), tampered);
    expect_refused({program("HUB6")}, f, "TREVANIC is already running in this folder");
  }
  EXPECT_EQ(testutil::read_file(victim), "4242\n");

  first.key(VTERM_KEY_ESCAPE);
  auto status = first.wait_exit();
  ASSERT_TRUE(status) << first.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(vt::same_modes(first.modes_before(), first.modes_now()));
  EXPECT_FALSE(first.alternate_screen());
  EXPECT_TRUE(first.cursor_visible());

  if (GetParam().fit_after) {
    vt::Terminal next({program("HUB6")}, vt::Options().in(f.path()));
    ASSERT_TRUE(next.wait_for(main_menu_shown)) << next.screen_text();
    next.key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(next.wait_exit());
  } else {
    expect_refused({program("HUB6")}, f, "the lock file TREVANIC.LCK in this folder is");
  }
  EXPECT_EQ(testutil::read_file(victim), "4242\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, LockFileTamperedUnderAChain,
                         testing::Values(Tampering{"Deleted", [](auto& lock, auto&) { std::filesystem::remove(lock); },
                                                   true},
                                         Tampering{"ReplacedByAnotherFile",
                                                   [](auto& lock, auto&) {
                                                     testutil::write_file(lock.string() + ".other", "999\n");
                                                     std::filesystem::rename(lock.string() + ".other", lock);
                                                   },
                                                   true},
                                         Tampering{"ReplacedByAHardLink",
                                                   [](auto& lock, auto& victim) {
                                                     std::filesystem::remove(lock);
                                                     std::filesystem::create_hard_link(victim, lock);
                                                   },
                                                   false},
                                         Tampering{"ReplacedByALink",
                                                   [](auto& lock, auto& victim) {
                                                     std::filesystem::remove(lock);
                                                     std::filesystem::create_symlink(victim, lock);
                                                   },
                                                   false}),
                         [](const testing::TestParamInfo<Tampering>& p) { return p.param.name; });

}  // namespace
