// The real EXAM6A in a real terminal, saving every answer as it is given:
// killed at random moments, its save of an answer made to fail by strace,
// its folder made read-only during a section or from the start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/vtdriver.h"
#include "timed_run.h"
#include "tracer.h"
#include "workfolder.h"

namespace {

using namespace std::chrono_literals;
using reliability::answer_file;
using reliability::legend_shown;
using reliability::program;
using reliability::Tracer;
using reliability::WorkFolder;

using Answers = std::map<int, char>;

std::string file_of(const Answers& a) { return answer_file(80, {a.begin(), a.end()}); }

std::string question_title(int n) { return "QUESTION " + std::to_string(n) + " "; }

bool on_question(const vt::Terminal& s, int n) {
  return s.text_at(1, 21, static_cast<int>(question_title(n).size())) == question_title(n);
}

void into_mode(vt::Terminal& t, const char* mode) {
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode")) << t.screen_text();
  t.type(mode);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return on_question(s, 1); })) << t.screen_text();
}

// --- Killed at random moments ---
//
// A student who keys on at random speed, and a kill -9 a random moment
// after a random key. Each key is followed until the screen shows it was
// taken: the program reads a key only in a key wait, and every answer is
// saved before a wait begins, so once key k shows, all answers of the keys
// before it are in the file. The file afterwards is whole and exactly one
// of: the answers before the last key seen, with it, or with the key sent
// when the kill came.
class RandomStudent {
 public:
  RandomStudent(std::mt19937& rng, bool learning) : rng_(rng), learning_(learning) {}

  // Sends the next key; returns the screen that shows it was taken.
  std::function<bool(const vt::Terminal&)> next_key(vt::Terminal& t) {
    if (!answered_) {
      const char letter = static_cast<char>('A' + pick(0, 3));
      t.type(std::string(1, letter));
      answered_ = true;
      if (!learning_ || first_in_visit_) answers_[q_] = letter;
      first_in_visit_ = false;
      if (learning_) {
        stage_ = Stage::kFeedback;
        return [](const vt::Terminal& s) {
          return s.row_text(22).find(") Correct!") != std::string::npos ||
                 s.row_text(22).find(") Wrong.") != std::string::npos;
        };
      }
      return legend_shown;
    }
    if (stage_ == Stage::kFeedback) {
      t.type(" ");
      stage_ = Stage::kTutoring;
      return [](const vt::Terminal& s) {
        return legend_shown(s) || s.row_text(24).find("Try this question again") != std::string::npos;
      };
    }
    if (stage_ == Stage::kTutoring && t.row_text(24).find("Try this question again") != std::string::npos) {
      stage_ = Stage::kNone;
      if (pick(0, 1) == 0) {
        t.type("y");
        answered_ = false;
        const int q = q_;
        return [q](const vt::Terminal& s) {
          return on_question(s, q) && s.row_text(24).find("Try this") == std::string::npos && !legend_shown(s);
        };
      }
      t.type("n");
      return legend_shown;
    }
    stage_ = Stage::kNone;
    t.key(VTERM_KEY_ENTER);
    ++q_;
    answered_ = false;
    first_in_visit_ = true;
    const int q = q_;
    return [q](const vt::Terminal& s) { return on_question(s, q) && !legend_shown(s); };
  }
  const Answers& answers() const { return answers_; }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  enum class Stage { kNone, kFeedback, kTutoring };
  std::mt19937& rng_;
  bool learning_;
  int q_ = 1;
  bool answered_ = false;
  bool first_in_visit_ = true;
  Stage stage_ = Stage::kNone;
  Answers answers_;
};

void killed_at_random(bool learning) {
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WorkFolder f;
    std::array<std::string, 3> may_hold;  // before the last key seen, with it, with the key of the kill
    {
      vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
      into_mode(t, learning ? "b" : "a");
      if (testing::Test::HasFatalFailure()) return;
      RandomStudent student(rng, learning);
      const int keys = student.pick(1, 12);
      may_hold.fill(file_of({}));
      for (int k = 0; k < keys; ++k) {
        const Answers before = student.answers();
        const auto taken = student.next_key(t);
        ASSERT_TRUE(t.wait_for(taken)) << "key " << k << "\n" << t.screen_text();
        may_hold[0] = file_of(before);
        may_hold[1] = file_of(student.answers());
        std::this_thread::sleep_for(std::chrono::milliseconds(student.pick(0, 15)));
      }
      student.next_key(t);
      may_hold[2] = file_of(student.answers());
      std::this_thread::sleep_for(std::chrono::microseconds(student.pick(0, 20000)));
      ::kill(t.pid(), SIGKILL);
      const auto status = t.wait_exit();
      ASSERT_TRUE(status.has_value());
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
    }
    const std::string content = f.read("T6A");
    EXPECT_TRUE(content == may_hold[0] || content == may_hold[1] || content == may_hold[2])
        << content << "\nbefore the last key seen:\n"
        << may_hold[0] << "\nwith it:\n"
        << may_hold[1];
  }
}

TEST(KilledAtRandom, ATimedSectionKeepsEveryAnswerBeforeTheLastKey) { killed_at_random(false); }

TEST(KilledAtRandom, ALearningModeQuestionKeepsEveryFirstAttemptBeforeTheLastKey) { killed_at_random(true); }

// --- A fault at the save of an answer ---
//
// B at question 1 is in the file; the tracer attaches at question 2, and
// the first call of its set after D is the save of D (the drawing before
// it writes to the terminal, which opens, syncs and renames nothing).

const std::string kOld = answer_file(80, {{10, 'C'}, {50, 'E'}});
const std::string kMid = answer_file(80, {{1, 'B'}, {10, 'C'}, {50, 'E'}});
const std::string kNew = answer_file(80, {{1, 'B'}, {2, 'D'}, {10, 'C'}, {50, 'E'}});

std::string error_row(int number) {
  return std::string(21, ' ') + "Error" + std::string(20, ' ') + " " + std::to_string(number);
}

// From the module menu of kOld to question 2 in Testing Mode, B given at
// question 1.
void to_question_two(vt::Terminal& t) {
  ASSERT_TRUE(t.wait_for_text(7, 25, "[B]   Erase existing answers")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return on_question(s, 1); })) << t.screen_text();
  t.type("b");
  ASSERT_TRUE(t.wait_for(legend_shown)) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return on_question(s, 2) && !legend_shown(s); }))
      << t.screen_text();
}

bool shows(const vt::Terminal& s, int row, int col, const std::string& text) {
  return s.text_at(row, col, static_cast<int>(text.size())) == text;
}

bool error_screen(const vt::Terminal& s) {
  return s.row_text(12).find("Error") != std::string::npos &&
         s.text_at(24, 16, 31) == "Hit any key to continue ... ...";
}

// Esc and Y from a question screen, to the main menu.
void quit_to_main_menu(vt::Terminal& t) {
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
}

struct FaultRow {
  const char* name;
  const char* syscalls;
  const char* action;
  enum { kRetried, kDiskNotReady, kEnds, kKilled } seen;
  int number;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

const FaultRow kFaultRows[] = {
    {"OpenEACCES", "openat", "error=EACCES", FaultRow::kRetried, 70},
    {"FsyncENOSPC", "fsync,fdatasync", "error=ENOSPC", FaultRow::kRetried, 61},
    {"FsyncEIO", "fsync,fdatasync", "error=EIO", FaultRow::kDiskNotReady, 71},
    {"RenameEXDEV", "rename,renameat,renameat2", "error=EXDEV", FaultRow::kEnds, 75},
    {"KilledAtFsync", "fsync,fdatasync", "signal=SIGKILL", FaultRow::kKilled, 0},
    {"KilledAtRename", "rename,renameat,renameat2", "signal=SIGKILL", FaultRow::kKilled, 0},
};

class AnswerSaveUnderFaults : public testing::TestWithParam<FaultRow> {};

TEST_P(AnswerSaveUnderFaults, TheFileHoldsTheAnswersBeforeAndTheRetryAddsTheNewOne) {
  const FaultRow& row = GetParam();
  WorkFolder f;
  testutil::TempDir logs;
  f.write("T6A", kOld);
  vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
  to_question_two(t);
  if (HasFatalFailure()) return;
  EXPECT_EQ(f.read("T6A"), kMid) << "B is in the file before the next key";
  Tracer tracer(t.pid(), logs.path(), row.syscalls, row.action);
  ASSERT_TRUE(tracer.wait_attached()) << tracer.report();
  t.pump(300ms);
  t.type("d");
  switch (row.seen) {
    case FaultRow::kRetried:
    case FaultRow::kDiskNotReady: {
      if (row.seen == FaultRow::kRetried) {
        ASSERT_TRUE(t.wait_for(error_screen)) << t.screen_text();
        t.settle();
        EXPECT_EQ(t.text_at(12, 1, 49), error_row(row.number)) << t.screen_text();
        EXPECT_NE(t.row_text(15).find("cannot be saved in T6A."), std::string::npos) << t.screen_text();
      } else {
        ASSERT_TRUE(t.wait_for_text(12, 26, "Disk Not Ready")) << t.screen_text();
      }
      EXPECT_EQ(f.read("T6A"), kMid);
      t.type(" ");
      // The retry goes through, and the question comes back as it was.
      ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return on_question(s, 2) && legend_shown(s); }))
          << t.screen_text();
      EXPECT_NE(t.screen_text().find("(D) choice of 2"), std::string::npos) << t.screen_text();
      EXPECT_EQ(f.read("T6A"), kNew);
      quit_to_main_menu(t);
      EXPECT_EQ(f.read("T6A"), kNew);
      break;
    }
    case FaultRow::kEnds: {
      ASSERT_TRUE(t.wait_for(error_screen)) << t.screen_text();
      t.settle();
      EXPECT_EQ(t.text_at(12, 1, 49), error_row(row.number)) << t.screen_text();
      t.type(" ");
      const auto status = t.wait_exit();
      ASSERT_TRUE(status.has_value()) << t.screen_text();
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
      EXPECT_EQ(f.read("T6A"), kMid) << "the answers already in the file stay";
      break;
    }
    case FaultRow::kKilled: {
      const auto status = t.wait_exit();
      ASSERT_TRUE(status.has_value()) << t.screen_text();
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
      const std::string content = f.read("T6A");
      EXPECT_TRUE(content == kMid || content == kNew) << content;
      break;
    }
  }
  tracer.stop();
  const auto calls = tracer.calls();
  ASSERT_FALSE(calls.empty()) << tracer.report();
  EXPECT_NE(calls.front().find(".T6A."), std::string::npos) << tracer.report();
  if (row.seen != FaultRow::kKilled) {
    EXPECT_TRUE(f.hidden_files().empty()) << f.hidden_files().front();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, AnswerSaveUnderFaults, testing::ValuesIn(kFaultRows),
                         [](const testing::TestParamInfo<FaultRow>& p) { return std::string(p.param.name); });

// A disk that stays full: each key on its error screen tries again; once
// space is freed (the tracer gone) the next key saves. Esc instead leaves
// for the main menu with the answers already in the file.
TEST(DiskFull, TheRetryAfterSpaceIsFreedSavesTheAnswer) {
  for (bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "Esc, Y" : "space freed");
    WorkFolder f;
    testutil::TempDir logs;
    f.write("T6A", kOld);
    vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
    to_question_two(t);
    if (HasFatalFailure()) return;
    Tracer tracer(t.pid(), logs.path(), "fsync,fdatasync", "error=ENOSPC", "1+");
    ASSERT_TRUE(tracer.wait_attached()) << tracer.report();
    t.pump(300ms);
    t.type("d");
    ASSERT_TRUE(t.wait_for(error_screen)) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.text_at(12, 1, 49), error_row(61)) << t.screen_text();
    EXPECT_TRUE(shows(t, 15, 12, "The disk is full: the answers cannot be saved in T6A.")) << t.screen_text();
    EXPECT_TRUE(shows(t, 16, 12, "File: ")) << t.screen_text();
    EXPECT_TRUE(shows(t, 16, 18, (std::filesystem::canonical(f.path()) / "T6A").string())) << t.screen_text();
    EXPECT_TRUE(shows(t, 18, 12, "Make room on the disk, then press a key to try again.")) << t.screen_text();
    // Still full: the same screen again.
    t.type(" ");
    t.pump(300ms);
    ASSERT_TRUE(t.wait_for(error_screen)) << t.screen_text();
    EXPECT_EQ(f.read("T6A"), kMid);
    if (leave) {
      t.key(VTERM_KEY_ESCAPE);
      ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
      t.type("y");
      ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
      tracer.stop();
      EXPECT_EQ(f.read("T6A"), kMid);
    } else {
      tracer.stop();
      t.type(" ");
      ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return on_question(s, 2) && legend_shown(s); }))
          << t.screen_text();
      EXPECT_EQ(f.read("T6A"), kNew);
      quit_to_main_menu(t);
    }
    EXPECT_TRUE(f.hidden_files().empty()) << f.hidden_files().front();
  }
}

// --- A folder that cannot be written ---
//
// The tests run as root, who writes anywhere: the program runs without the
// capability that lets it, so the folder's mode counts.
std::vector<std::string> without_override(const std::string& program) {
  if (::geteuid() != 0) return {program};
  return {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", program};
}

TEST(ReadOnlyFolder, AtASaveTheRetryAfterThePermissionIsBackSavesTheAnswer) {
  WorkFolder f;
  f.write("T6A", kOld);
  vt::Terminal t(without_override(program("EXAM6A")), vt::Options().in(f.path()));
  to_question_two(t);
  if (HasFatalFailure()) return;
  ::chmod(f.path().c_str(), 0555);
  t.type("d");
  const bool shown = t.wait_for(error_screen);
  t.settle();
  ::chmod(f.path().c_str(), 0755);
  ASSERT_TRUE(shown) << t.screen_text();
  EXPECT_EQ(t.text_at(12, 1, 49), error_row(70)) << t.screen_text();
  EXPECT_TRUE(shows(t, 15, 12, "Permission denied: the answers cannot be saved in T6A.")) << t.screen_text();
  EXPECT_TRUE(shows(t, 18, 12, "Make the folder writable, then press a key to try again.")) << t.screen_text();
  EXPECT_TRUE(shows(t, 19, 12, "Esc leaves; the answers already in the file are kept.")) << t.screen_text();
  EXPECT_EQ(f.read("T6A"), kMid);
  t.type(" ");
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return on_question(s, 2) && legend_shown(s); }))
      << t.screen_text();
  EXPECT_EQ(f.read("T6A"), kNew);
  quit_to_main_menu(t);
  EXPECT_TRUE(f.hidden_files().empty()) << f.hidden_files().front();
}

TEST(ReadOnlyFolder, WithWritableFilesItFailsAtTheMenuBeforeAnyAnswer) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "permission back, then a key" : "Esc, Y");
    WorkFolder f;
    f.write("T6A", kOld);
    ::chmod((f / "T6A").c_str(), 0666);
    ::chmod(f.path().c_str(), 0555);
    vt::Terminal t(without_override(program("EXAM6A")), vt::Options().in(f.path()));
    const bool shown = t.wait_for(error_screen);
    t.settle();
    if (fixed) ::chmod(f.path().c_str(), 0755);
    EXPECT_TRUE(shown) << t.screen_text();
    EXPECT_EQ(t.text_at(12, 1, 49), error_row(70)) << t.screen_text();
    EXPECT_TRUE(shows(t, 15, 12, "Permission denied: the answers cannot be saved in T6A.")) << t.screen_text();
    if (fixed) {
      t.type(" ");
      ASSERT_TRUE(t.wait_for_text(7, 25, "[B]   Erase existing answers")) << t.screen_text();
      EXPECT_TRUE(shows(t, 1, 25, " Test Two:  Section 1 ")) << t.screen_text();
      EXPECT_TRUE(shows(t, 5, 25, "[A]   Take test"));
      EXPECT_EQ(t.row_text(12).find("Error"), std::string::npos) << t.screen_text();
    } else {
      t.key(VTERM_KEY_ESCAPE);
      ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
      t.type("y");
      ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
      ::chmod(f.path().c_str(), 0755);
    }
    EXPECT_EQ(f.read("T6A"), kOld) << "nothing saved";
    EXPECT_TRUE(f.hidden_files().empty()) << f.hidden_files().front();
  }
}

}  // namespace
