// The terminal closed, or the program told to end, in the middle of a
// timed section and of a Learning-Mode question of the real EXAM6A: the
// answers given so far are in the file, and a terminal that is still
// there is left as it was found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "e2e/vtdriver.h"
#include "exam/module.h"
#include "testtwo/pairs.h"
#include "timed_run.h"
#include "workfolder.h"

namespace {

using namespace std::chrono_literals;
using reliability::answer_b_then_d;
using reliability::answer_file;
using reliability::legend_shown;
using reliability::program;
using reliability::WorkFolder;

// Closes this process's side of the pseudo-terminal, as a terminal
// emulator does when its window is closed: the program's side hangs up.
// The descriptor is pointed at /dev/null rather than closed, so that the
// driver's own close later cannot hit a reused number.
bool close_terminal() {
  int found = -1;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(e.path(), ec);
    if (!ec && (target == "/dev/ptmx" || target == "/dev/pts/ptmx")) {
      if (found >= 0) return false;  // more than one terminal open
      found = std::stoi(e.path().filename().string());
    }
  }
  if (found < 0) return false;
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  bool ok = null >= 0 && ::dup3(null, found, O_CLOEXEC) == found;
  if (null >= 0) ::close(null);
  return ok;
}

enum class How { kCloseTerminal, kHangUpSignal, kTerminate };
enum class Where { kTimedSection, kLearningQuestion };

struct Row {
  const char* name;
  How how;
  Where where;
};

const Row kRows[] = {
    {"TerminalClosedInATimedSection", How::kCloseTerminal, Where::kTimedSection},
    {"TerminalClosedInALearningQuestion", How::kCloseTerminal, Where::kLearningQuestion},
    {"HangUpSignalInATimedSection", How::kHangUpSignal, Where::kTimedSection},
    {"HangUpSignalInALearningQuestion", How::kHangUpSignal, Where::kLearningQuestion},
    {"TerminateInATimedSection", How::kTerminate, Where::kTimedSection},
    {"TerminateInALearningQuestion", How::kTerminate, Where::kLearningQuestion},
};

// Testing Mode: B at question 1, D at question 2, and question 3 waiting
// with its clock running.
void into_timed_section(vt::Terminal& t) {
  answer_b_then_d(t);
  if (::testing::Test::HasFatalFailure()) return;
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 3 ")) << t.screen_text();
  // The clock moves: the section is under way.
  ASSERT_TRUE(t.wait_for_text(2, 51, " 30 MINUTES LEFT")) << t.screen_text();
  const std::string clock = t.text_at(2, 68, 8);
  ASSERT_TRUE(t.wait_for([&](const vt::Terminal& s) { return s.text_at(2, 68, 8) != clock; }, 3000ms));
}

// Learning Mode: the right letter at question 1, a wrong one at question
// 2, whose feedback is on the screen.
void into_learning_question(vt::Terminal& t, char right1, char wrong2) {
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode")) << t.screen_text();
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
  t.type(std::string(1, right1));
  ASSERT_TRUE(t.wait_for_text(22, 16, std::string("(") + right1 + ") Correct!")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for(legend_shown)) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 2 ")) << t.screen_text();
  t.type(std::string(1, wrong2));
  ASSERT_TRUE(t.wait_for_text(22, 16, std::string("(") + wrong2 + ") Wrong.")) << t.screen_text();
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class HangUp : public testing::TestWithParam<Row> {};

TEST_P(HangUp, TheAnswersSoFarAreSavedAndTheTerminalRestored) {
  const Row& row = GetParam();
  const std::string_view key = testtwo::pair_6a().answer_key;
  const char right1 = key[0];
  const char wrong2 = key[1] == 'B' ? 'C' : 'B';
  WorkFolder f;
  vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
  if (row.where == Where::kTimedSection) {
    into_timed_section(t);
  } else {
    into_learning_question(t, right1, wrong2);
  }
  if (HasFatalFailure()) return;

  int expected_signal = SIGHUP;
  switch (row.how) {
    case How::kCloseTerminal:
      ASSERT_TRUE(close_terminal());
      break;
    case How::kHangUpSignal:
      t.signal(SIGHUP);
      break;
    case How::kTerminate:
      t.signal(SIGTERM);
      expected_signal = SIGTERM;
      break;
  }
  auto status = t.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running";
  // Ended as the signal ends a program, so that a shell knows.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == expected_signal) << *status;

  const std::string expected = row.where == Where::kTimedSection ? answer_file(80, {{1, 'B'}, {2, 'D'}})
                                                                 : answer_file(80, {{1, right1}, {2, wrong2}});
  EXPECT_EQ(f.read("T6A"), expected);
  EXPECT_TRUE(f.hidden_files().empty());

  if (row.how != How::kCloseTerminal) {
    EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now())) << vt::describe_modes(t.modes_now());
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, HangUp, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

}  // namespace
