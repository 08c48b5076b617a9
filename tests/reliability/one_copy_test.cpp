// One chain of programs per working folder, with the real programs in real
// terminals: a second start on a folder in use says so and touches
// nothing, however it is started; the temporary file of a save under way
// in the first window stays; a chain that ends or is killed leaves the
// folder free.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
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

}  // namespace
