// Answer files as the student set them up, under the real programs: a
// file of mode 0600 and a symbolic link go through a save of EXAM6A as
// they were; a named pipe in place of T6A gives HUB6's error screen at
// once, never a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "e2e/vtdriver.h"
#include "timed_run.h"
#include "workfolder.h"

namespace {

namespace fs = std::filesystem;
using reliability::answer_b_then_d;
using reliability::answer_file;
using reliability::program;
using reliability::WorkFolder;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// B at question 1, D at question 2, then Esc and Y: the save on the way
// back to the main menu.
void answer_and_quit(const WorkFolder& f) {
  vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
  answer_b_then_d(t);
  if (::testing::Test::HasFatalFailure()) return;
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
}

TEST(FileSetUp, AFileOfMode0600StaysSo) {
  WorkFolder f;
  ::chmod((f / "T6A").c_str(), 0600);
  answer_and_quit(f);
  if (HasFatalFailure()) return;
  EXPECT_EQ(f.read("T6A"), answer_file(80, {{1, 'B'}, {2, 'D'}}));
  EXPECT_EQ(mode_of(f / "T6A"), 0600u);
}

TEST(FileSetUp, ALinkedAnswerFileStaysALinkAndItsTargetGetsTheAnswers) {
  WorkFolder f;
  testutil::TempDir elsewhere;
  fs::rename(f / "T6A", elsewhere / "my-answers");
  ::chmod((elsewhere / "my-answers").c_str(), 0640);
  fs::create_symlink(elsewhere / "my-answers", f / "T6A");
  answer_and_quit(f);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(fs::is_symlink(f / "T6A"));
  EXPECT_EQ(testutil::read_file(elsewhere / "my-answers"), answer_file(80, {{1, 'B'}, {2, 'D'}}));
  EXPECT_EQ(mode_of(elsewhere / "my-answers"), 0640u);
  EXPECT_TRUE(f.hidden_files().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), {}), 1);
}

TEST(FileSetUp, ANamedPipeAnswerFileIsAnErrorNotAHang) {
  WorkFolder f;
  fs::remove(f / "T6A");
  ASSERT_EQ(::mkfifo((f / "T6A").c_str(), 0600), 0);
  vt::Terminal t({program("HUB6")}, vt::Options().in(f.path()));
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.row_text(12).find("Error") != std::string::npos; }))
      << t.screen_text();
  t.settle();
  EXPECT_NE(t.row_text(12).find("75"), std::string::npos) << t.screen_text();
  t.type(" ");
  auto status = t.wait_exit();
  ASSERT_TRUE(status) << t.screen_text();
  EXPECT_TRUE(fs::is_fifo(f / "T6A"));
}

}  // namespace
