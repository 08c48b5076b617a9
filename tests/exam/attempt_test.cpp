// What an attempt is: one sitting of a pair. A run that goes on with the
// stored answers keeps nothing in HISTORY; an erase, or Learning Mode over
// timed answers (after a Y on row 25 of the mode screen), keeps them first.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "testtwo/clock_file.h"
#include "testtwo/history.h"

namespace {

namespace fs = std::filesystem;
namespace history = testtwo::history;
using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;
using Records = std::vector<std::string>;

const std::string kQuestion = "Learning Mode replaces the timed answers in T6A; HISTORY keeps them [Y/N]? ";
constexpr int kQuestionColumn = 2;

std::string clock_file(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// n records, "-" except those given.
Records made(int n, const std::map<int, std::string>& given) {
  Records out(static_cast<std::size_t>(n), "-");
  for (const auto& [q, r] : given) out[static_cast<std::size_t>(q - 1)] = r;
  return out;
}

std::vector<history::Attempt> history_of(ExamRun& run) { return history::read(run.path("").parent_path()); }

bool history_file_exists(ExamRun& run) {
  return fs::exists(fs::symlink_status(run.path(std::string(history::kFileName))));
}

// The mode screen as drawn: its texts at rows 4 to 22.
bool is_mode_screen(const rt::Screen& s) {
  return s.text_at(4, 16, 36) == "[A] Testing Mode (timed): You can go" &&
         s.text_at(22, 16, 29) == "[C] Return to previous screen";
}

void expect_same_screen(const rt::Screen& a, const rt::Screen& b, const std::string& what) {
  for (int r = 1; r <= rt::kRows; ++r)
    for (int c = 1; c <= rt::kCols; ++c) ASSERT_EQ(a.cell(r, c), b.cell(r, c)) << what << ", row " << r << " col " << c;
  EXPECT_EQ(a.cursor_row(), b.cursor_row()) << what;
  EXPECT_EQ(a.cursor_col(), b.cursor_col()) << what;
}

int refusals(ExamRun& run) {
  int n = 0;
  for (const rt::Sound& s : run.h().sounds()) n += s.hz == 200;
  return n;
}

TEST(Attempt, APausedSittingResumedKeepsNothingInTheHistory) {
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  // B at question 1, then quit; started again in Testing Mode, the same B
  // and C at question 2, then quit; and once more, D at question 3.
  run.testing().h().key("B").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  run.h().keys("aa").key("B").key(kEnter).key("C").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  run.h().keys("aa").key("B").key(kEnter).key("C").key(kEnter).key("D").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  EXPECT_EQ(run.answers(), made(80, {{1, "B"}, {2, "C"}, {3, "D"}}));
  EXPECT_FALSE(history_file_exists(run)) << "one sitting, still going on: no attempt is kept yet";
  // The same in Learning Mode: a Learning-Mode sitting resumed in Learning
  // Mode is asked nothing and keeps nothing.
  ExamRun learning(testtwo::pair_6a());
  learning.learning().h().key("B").key(" ").key(kEsc).key("y");
  EXPECT_EQ(learning.run().started, "HUB6");
  learning.h().keys("ab").key("A").key(" ").key(kEsc).key("y");
  EXPECT_EQ(learning.run().started, "HUB6");
  EXPECT_EQ(learning.answers().at(0), "A");
  EXPECT_FALSE(history_file_exists(learning));
}

TEST(Attempt, AnEraseKeepsTheOldAnswersOnceAndTheNewSittingGoesOn) {
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "C"}, {5, "P"}}));
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  // Erase and yes; then the new attempt: A at question 1, quit, resumed.
  run.h().keys("by").keys("aa").key("A").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  run.h().keys("aa").key("A").key(kEnter).key("B").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  const std::vector<history::Attempt> all = history_of(run);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].answers, made(80, {{1, "C"}, {5, "P"}}));
  EXPECT_EQ(run.answers(), made(80, {{1, "A"}, {2, "B"}}));
}

TEST(Attempt, LearningModeOverTimedAnswersAsksOnRowTwentyFive) {
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}}));
  testutil::write_file(run.path("T6A.CLK"), clock_file({"TREVANIC CLOCK", "factor 1", "section 1 1200", "end"}));
  const std::string file_before = testutil::read_file(run.answer_path());
  // Take test, Learning Mode; x (refused), then N; again with Esc, and
  // with Enter; each time the mode screen comes back.
  run.h().keys("ab").key("x").key("n").key("b").key(kEsc).key("b").key(kEnter).key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 9u);
  const rt::Screen& mode = at[1];
  ASSERT_TRUE(is_mode_screen(mode));
  EXPECT_EQ(trimmed(mode, 25), "");
  const rt::Screen& asked = at[2];
  // The question from column 2, in the prompt colours, the default N in
  // inverse after it, short of the last column.
  EXPECT_EQ(trimmed(asked, 25), " " + kQuestion + " N");
  const int after = kQuestionColumn + static_cast<int>(kQuestion.size());
  for (int c = kQuestionColumn; c < after; ++c) {
    EXPECT_EQ(asked.cell(25, c).fg, 11) << c;
    EXPECT_EQ(asked.cell(25, c).bg, 0) << c;
  }
  for (int c = after; c < after + 3; ++c) {
    EXPECT_EQ(asked.cell(25, c).fg, 0) << c;
    EXPECT_EQ(asked.cell(25, c).bg, 11) << c;
  }
  EXPECT_LE(after + 2, rt::kCols - 1);
  EXPECT_EQ(asked.cell(25, after + 3).bg, 0);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(asked.row_text(r), mode.row_text(r)) << "row " << r;
  // x is refused and the question stays.
  expect_same_screen(at[3], asked, "after x");
  EXPECT_EQ(refusals(run), 1 + 1) << "the x, and the H at the end";
  // N, Esc and Enter: the mode screen as it was.
  for (std::size_t i : {4u, 6u, 8u}) expect_same_screen(at[i], mode, "back " + std::to_string(i));
  for (std::size_t i : {5u, 7u}) expect_same_screen(at[i], asked, "asked again " + std::to_string(i));
  // Nothing was kept or replaced; the section's time left stays.
  EXPECT_FALSE(history_file_exists(run));
  EXPECT_EQ(testutil::read_file(run.answer_path()), file_before);
  EXPECT_NE(testutil::read_file(run.path("T6A.CLK")).find("section 1 1200"), std::string::npos);
}

TEST(Attempt, YKeepsTheTimedAnswersAndGoesOnIntoLearningMode) {
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}, {2, "C"}}));
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  testutil::write_file(run.path("T6A.CLK"), clock_file({"TREVANIC CLOCK", "factor 1.5", "section 1 1200", "end"}));
  run.h().keys("ab").key("y").key("H").key("A").key(" ").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  // Learning Mode's question 1: no minutes left on row 2.
  EXPECT_EQ(at.at(3).text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(at.at(3).text_at(2, 51, 16), std::string(16, ' '));
  const std::vector<history::Attempt> all = history_of(run);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].answers, made(80, {{1, "B"}, {2, "C"}}));
  EXPECT_EQ(all[0].time_factor, 1.5) << "kept with the factor they were given with";
  EXPECT_EQ(run.answers(), made(80, {{1, "A"}, {2, "C"}}));
  // The file now holds Learning-Mode answers: the next Learning-Mode run
  // goes on with them, unasked, and keeps nothing more.
  EXPECT_EQ(testutil::read_file(run.path("T6A.CLK")),
            clock_file({"TREVANIC CLOCK", "factor 1", "mode learning", "end"}));
  run.h().keys("ab").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  EXPECT_EQ(run.h().screens_at_keys().back().text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(history_of(run).size(), 1u);
}

TEST(Attempt, AYThatComesBackWithoutAnAnswerKeepsTheAnswersOnce) {
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}}));
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  // Y, then quit at question 1 before answering; and the same again.
  for (int i = 0; i < 2; ++i) {
    run.h().keys("ab").key("y").key(kEsc).key("y");
    EXPECT_EQ(run.run().started, "HUB6") << i;
  }
  EXPECT_EQ(history_of(run).size(), 1u) << "the history holds them already";
  EXPECT_EQ(run.answers(), made(80, {{1, "B"}}));
}

TEST(Attempt, NoQuestionWhereNoTimedAnswerWouldBeReplaced) {
  struct Case {
    const char* what;
    std::string answers;
    std::string clock;  // "" for no clock file
    std::string keys;   // to the mode screen and its choice
  };
  const std::string some = examtest::made_answers(80, {{1, "B"}});
  const std::string learning = clock_file({"TREVANIC CLOCK", "factor 1", "mode learning", "end"});
  const std::string timed = clock_file({"TREVANIC CLOCK", "factor 1", "section 1 600", "end"});
  const Case cases[] = {
      {"Learning Mode over Learning-Mode answers", some, learning, "ab"},
      {"Learning Mode over no answers", testutil::lines(80, "-"), timed, "ab"},
      {"Learning Mode over an empty file", "", "", "ab"},
      {"Testing Mode over timed answers", some, timed, "aa"},
      {"Testing Mode over Learning-Mode answers", some, learning, "aa"},
      {"Testing Mode over answers of no known mode", some, "", "aa"},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a(), c.answers);
    if (!c.clock.empty()) testutil::write_file(run.path("T6A.CLK"), c.clock);
    run.h().keys(c.keys).key("H");
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.what;
    const rt::Screen& s = run.h().screens_at_keys().back();
    EXPECT_EQ(s.text_at(1, 21, 11), "QUESTION 1 ") << c.what << "\n" << s.dump();
    EXPECT_EQ(refusals(run), 1) << c.what << ": only the H";
    EXPECT_FALSE(history_file_exists(run)) << c.what;
  }
}

TEST(Attempt, AHistoryThatCannotKeepThemAtTheYLeavesTheAnswersAndTheModeScreen) {
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}}));
  fs::create_directory(run.path(std::string(history::kFileName)));
  const std::string file_before = testutil::read_file(run.answer_path());
  run.h().keys("ab").key("y").key("x").key("a").key("H", 1);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 6u);
  const rt::Screen& told = at[3];
  ASSERT_TRUE(is_mode_screen(told));
  const std::string words = "HISTORY is a folder, not a file: the answers are not replaced.";
  EXPECT_EQ(trimmed(told, 25), " " + words);
  EXPECT_EQ(told.cell(25, 2).fg, 11);
  EXPECT_EQ(told.cell(25, 1 + static_cast<int>(words.size())).fg, 11);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(told.row_text(r), at[1].row_text(r)) << "row " << r;
  // Still the mode screen: x is refused, A goes on into Testing Mode.
  EXPECT_EQ(at[5].text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_NE(at[5].text_at(2, 51, 16), std::string(16, ' ')) << "Testing Mode's minutes";
  EXPECT_EQ(testutil::read_file(run.answer_path()), file_before);
  EXPECT_TRUE(fs::is_empty(run.path(std::string(history::kFileName))));
}

}  // namespace

namespace {

namespace cf = testtwo::clock_file;

// The mode of the answers in the clock file: one optional line after the
// factor. A file of before that line reads whole, as timed answers.
TEST(AttemptClockFile, TheModeLineIsOptionalAndAnythingElseIsDamage) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool whole;
    bool learning;
    std::size_t sections;
  };
  const Case cases[] = {
      {"no mode line (a file of before it)", {"TREVANIC CLOCK", "factor 1", "section 1 600", "end"}, true, false, 1},
      {"no mode line, no section", {"TREVANIC CLOCK", "factor 1.5", "end"}, true, false, 0},
      {"Learning Mode", {"TREVANIC CLOCK", "factor 1", "mode learning", "end"}, true, true, 0},
      {"Learning Mode and both sections",
       {"TREVANIC CLOCK", "factor 1", "mode learning", "section 1 600", "section 2 300", "end"},
       true,
       true,
       2},
      {"a mode the file never holds", {"TREVANIC CLOCK", "factor 1", "mode testing", "end"}, false, false, 0},
      {"the mode after a section",
       {"TREVANIC CLOCK", "factor 1", "section 1 600", "mode learning", "end"},
       false,
       false,
       0},
      {"the mode twice", {"TREVANIC CLOCK", "factor 1", "mode learning", "mode learning", "end"}, false, false, 0},
      {"the mode before the factor", {"TREVANIC CLOCK", "mode learning", "factor 1", "end"}, false, false, 0},
      {"the mode as the last line", {"TREVANIC CLOCK", "factor 1", "mode learning"}, false, false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<cf::State> state = cf::parse(c.lines, {1, 2});
    ASSERT_EQ(state.has_value(), c.whole) << c.what;
    if (!state) continue;
    EXPECT_EQ(state->learning_answers, c.learning) << c.what;
    EXPECT_EQ(state->seconds_left.size(), c.sections) << c.what;
    EXPECT_EQ(cf::lines_of(*state), c.lines) << c.what << ": written back as read";
  }
}

TEST(AttemptClockFile, ADamagedModeLineCountsAsTimedAnswers) {
  // The safe side: the question is asked, and Y keeps the answers.
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}}));
  testutil::write_file(run.path("T6A.CLK"), clock_file({"TREVANIC CLOCK", "factor 1", "mode learnt", "end"}));
  run.h().keys("ab").key("n");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  EXPECT_EQ(trimmed(run.h().screens_at_keys().back(), 25), " " + kQuestion + " N");
}

}  // namespace
