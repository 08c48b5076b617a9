// The road to the math analysis and back, in a real terminal: HUB6, [C],
// REVIEW6, [B], the four screens of REVIEW62 over answer files made here,
// then Esc and Y back to HUB6; and the walk through the questions of
// REVIEW61's incorrect answers, without colour.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/vtdriver.h"
#include "facts/test_two.h"
#include "review/analysis.h"
#include "support/testutil.h"
#include "testtwo/question_file.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace {

using namespace std::chrono_literals;

std::filesystem::path program_dir() {
  if (const char* dir = std::getenv("TREVANIC_PROGRAM_DIR")) return dir;
  return TREVANIC_PROGRAM_DIR_BUILT;
}

// The screen glyphs as the terminal shows them.
const std::string kRule = [] {
  std::string r;
  for (int i = 0; i < 80; ++i) r += "\u2500";
  return r;
}();
const std::string kShortLegend = "[\u2191] Return to previous screen    [\u25C4\u2500\u2518] Continue";
const std::string kFullLegend =
    "[Prt Sc] Print screen    [\u2191] Return to previous screen    [\u25C4\u2500\u2518] Continue";

// At the main menu after an analysis: the answer files were only read,
// and Esc ends the chain with the terminal as it was.
void expect_read_only_and_ended(vt::Terminal& t, const std::filesystem::path& work, const std::string& t6a,
                                const std::string& t6b) {
  EXPECT_EQ(testutil::read_file(work / "T6A"), t6a);
  EXPECT_EQ(testutil::read_file(work / "T6B"), t6b);
  t.key(VTERM_KEY_ESCAPE);
  const auto status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now())) << vt::describe_modes(t.modes_now());
}

// Question text files whose lines name their question.
void write_question_files(const testutil::TempDir& work) {
  for (const test_two::Pair& pair : test_two::kPairs)
    for (int g = 0; g < pair.groups(); ++g) {
      std::string text;
      for (int q = 5 * g + 1; q <= 5 * g + 5; ++q) {
        const std::string of = std::string(pair.code) + " " + std::to_string(q);
        text += "Lead of " + of + "\r\n";
        for (char l : std::string("ABCDE")) text += std::string("(") + l + ") choice of " + of + "\r\n";
        text += "Hint for " + of + "\r\n";
        for (char l : std::string("ABCDE")) text += std::string("(") + l + ") why, for " + of + "\r\n";
      }
      testutil::write_file(work / testtwo::question_file_name(pair.code, g), text);
    }
}

// From HUB6's menu to the verbal analysis's questions answered incorrectly.
void open_verbal_incorrect_answers(vt::Terminal& t) {
  ASSERT_TRUE(t.wait_for_text(12, 28, "[C]   Score Analysis")) << t.screen_text();
  t.type("c");
  ASSERT_TRUE(t.wait_for_text(1, 28, " Score Analysis: Test Two ")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(5, 21, "REMEMBER: ")) << t.screen_text();
  for (int i = 0; i < 3; ++i) {
    t.key(VTERM_KEY_ENTER);
    t.settle();
  }
  ASSERT_TRUE(t.wait_for_text(3, 25, "QUESTIONS ANSWERED INCORRECTLY")) << t.screen_text();
}

TEST(ReviewEndToEnd, MathAnalysisFromTheMainMenuAndBack) {
  // Section 2: questions 1-20 right, 21-23 wrong, the rest unanswered.
  // Section 5: questions 1-10 right, 11 wrong, the rest passed.
  // 30 right, 4 wrong: 300 - 10 + 260 = 550.
  const testtwo::Subject& math = testtwo::math();
  auto record = [&](int j, bool right) {
    const std::string key(testtwo::key_letter(math, j));
    return right ? key : (key == "A" ? std::string("B") : std::string("A"));
  };
  std::string t6a = testutil::lines(45, "-");
  for (int q = 1; q <= 35; ++q) t6a += (q <= 23 ? record(q, q <= 20) : std::string("-")) + "\r\n";
  std::string t6b = testutil::lines(40, "-");
  for (int q = 1; q <= 25; ++q) t6b += (q <= 11 ? record(35 + q, q <= 10) : std::string("P")) + "\r\n";
  testutil::TempDir work;
  testutil::write_file(work / "T6A", t6a);
  testutil::write_file(work / "T6B", t6b);

  vt::Terminal t({(program_dir() / "HUB6").string()},
                 vt::Options{.cwd = work.path(), .env = vt::standard_environment()});
  ASSERT_TRUE(t.wait_for_text(12, 28, "[C]   Score Analysis")) << t.screen_text();
  t.type("c");
  ASSERT_TRUE(t.wait_for_text(1, 28, " Score Analysis: Test Two ")) << t.screen_text();
  t.type("b");

  // Reminder.
  ASSERT_TRUE(t.wait_for_text(4, 22, "REMEMBER: Record your weak areas in the")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(1, 22, 36), " Your Score Analysis: Math Test Two ");
  EXPECT_EQ(t.text_at(17, 22, 24), "the number of questions.");
  EXPECT_EQ(t.row_text(23), kRule);
  EXPECT_EQ(t.text_at(24, 18, 47), kShortLegend);
  // One colour for the title bar's background, the rule and the labels;
  // another for the text.
  const vt::Colour highlight = t.cell(1, 22).bg;
  EXPECT_EQ(t.cell(23, 1).fg, highlight);
  EXPECT_EQ(t.cell(4, 22).fg, highlight);
  EXPECT_NE(t.cell(4, 32).fg, highlight);
  EXPECT_EQ(t.cell(4, 32).fg, t.cell(6, 22).fg);

  // Summary.
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(5, 22, "TOTAL    RIGHT    WRONG    SAT SCORE")) << t.screen_text();
  t.settle();
  // Last digits in columns 25, 34, 43 and 53.
  EXPECT_EQ(t.text_at(8, 22, 36), "  60       30        4       550    ");
  EXPECT_EQ(t.text_at(24, 4, 72), kFullLegend);

  // Skill areas, back to the summary with the up arrow, and on again.
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(2, 20, "SKILL AREAS         PRIORITY TOTAL RIGHT")) << t.screen_text();
  t.key(VTERM_KEY_UP);
  ASSERT_TRUE(t.wait_for_text(5, 22, "TOTAL")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(2, 20, "SKILL AREAS")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(3, 20, 40), std::string(40, '-'));
  EXPECT_EQ(t.cell(3, 20).fg, highlight);
  // Area 2 and its fixed total of 20, and the last area row.
  EXPECT_EQ(t.text_at(5, 20, 23), "2. Algebraic Operations");
  EXPECT_EQ(t.text_at(5, 52, 2), "20");
  EXPECT_EQ(t.text_at(15, 20, 21), "12.Roots and Radicals");

  // Questions answered incorrectly.
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(3, 25, "QUESTIONS ANSWERED INCORRECTLY")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(5, 34, 9), "SECTION 2");
  EXPECT_EQ(t.text_at(6, 22, 12), " 21  22  23 ");
  EXPECT_EQ(t.text_at(8, 34, 9), "SECTION 5");
  EXPECT_EQ(t.text_at(9, 22, 4), " 11 ");
  EXPECT_EQ(t.text_at(11, 23, 33), "Print out this screen and use the");
  EXPECT_EQ(t.text_at(12, 23, 35), "Learning Mode for further practice.");

  // Esc, Y: back to the main menu.
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 22, "Quit to main menu [Y/N]? ")) << t.screen_text();
  EXPECT_EQ(t.text_at(24, 47, 3), " N ");
  EXPECT_EQ(t.cell(24, 48).bg, highlight);
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  expect_read_only_and_ended(t, work.path(), t6a, t6b);
}

// No trap of its own: a missing answer file ends REVIEW61 with the
// platform's one-line report once the summary reads the files.
TEST(ReviewEndToEnd, MissingAnswerFileEndsWithThePlatformsReport) {
  testutil::TempDir work;
  testutil::write_file(work / "T6A", testutil::lines(test_two::k6A.question_count(), "-"));
  vt::Terminal t({(program_dir() / "REVIEW61").string()},
                 vt::Options{.cwd = work.path(), .env = vt::standard_environment()});
  ASSERT_TRUE(t.wait_for_text(5, 21, "REMEMBER: ")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  const auto status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  t.settle();
  EXPECT_TRUE(t.contains("REVIEW61: error 53 (file not found): T6B")) << t.screen_text();
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now())) << vt::describe_modes(t.modes_now());
}

// The walk in REVIEW61, reached from the main menu with NO_COLOR set: the
// marks read as words, the key's mark in inverse, the student's line bold.
// Esc goes back to the list, and the answer files are only read.
TEST(ReviewEndToEnd, WalkThroughTheMissedAndSkippedQuestionsWithoutColour) {
  // Section 1 question 2 answered wrong, section 4 question 1 passed, every
  // other question right.
  const char key2 = test_two::k6A.key_letter(2);
  const std::string yours = key2 == 'A' ? "B" : "A";
  std::string t6a, t6b;
  for (int q = 1; q <= test_two::k6A.question_count(); ++q)
    t6a += (q == 2 ? yours : std::string(1, test_two::k6A.key_letter(q))) + "\r\n";
  for (int q = 1; q <= test_two::k6B.question_count(); ++q)
    t6b += (q == 1 ? std::string("P") : std::string(1, test_two::k6B.key_letter(q))) + "\r\n";
  testutil::TempDir work;
  testutil::write_file(work / "T6A", t6a);
  testutil::write_file(work / "T6B", t6b);
  write_question_files(work);

  vt::Terminal t({(program_dir() / "HUB6").string()},
                 vt::Options{.cwd = work.path(), .env = vt::with(vt::standard_environment(), "NO_COLOR", "1")});
  ASSERT_NO_FATAL_FAILURE(open_verbal_incorrect_answers(t));
  const std::string list = t.screen_text();

  // The missed question: its screen, the marks.
  t.type("w");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 2 ")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(1, 55, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(t.text_at(7, 16, 12), "Lead of 6A 2");
  const int yours_row = 8 + 2 * (yours[0] - 'A');
  const int key_row = 8 + 2 * (key2 - 'A');
  const int other_row = 8 + 2 * ((key2 - 'A' + 1) % 5 == yours[0] - 'A' ? (key2 - 'A' + 2) % 5 : (key2 - 'A' + 1) % 5);
  EXPECT_EQ(t.text_at(yours_row, 4, 30), "YOUR ANSWER (" + yours + ") choice of 6A 2");
  EXPECT_EQ(t.text_at(key_row, 6, 28), " CORRECT  (" + std::string(1, key2) + ") choice of 6A 2");
  EXPECT_TRUE(t.cell(key_row, 7).reverse);
  EXPECT_FALSE(t.cell(yours_row, 5).reverse);
  EXPECT_TRUE(t.cell(yours_row, 16).bold);
  EXPECT_TRUE(t.cell(key_row, 16).bold);
  EXPECT_FALSE(t.cell(other_row, 16).bold);
  EXPECT_EQ(t.text_at(24, 4, 62), "[\u2191] Previous page    [\u25C4\u2500\u2518] Next page    [Esc] Back to the list");

  // Its explanations, then back to the list as it was.
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(9, 16, "EXPLANATION OF INCORRECT ANSWER  " + yours + " :")) << t.screen_text();
  EXPECT_EQ(t.text_at(10, 16, 17), "(" + yours + ") why, for 6A 2");
  EXPECT_EQ(t.text_at(16, 16, 19), "CORRECT ANSWER  " + std::string(1, key2) + " :");
  EXPECT_EQ(t.text_at(17, 16, 17), "(" + std::string(1, key2) + ") why, for 6A 2");
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(3, 25, "QUESTIONS ANSWERED INCORRECTLY")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.screen_text(), list);

  // The skipped question: section 4 question 1, the pass line marked.
  t.type("s");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(1, 55, 21), " Test Two: Section 4 ");
  EXPECT_EQ(t.text_at(18, 4, 20), "YOUR ANSWER (P) Pass");
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(3, 25, "QUESTIONS ANSWERED INCORRECTLY")) << t.screen_text();

  // Esc, Y: the main menu; nothing was written.
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 20, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  expect_read_only_and_ended(t, work.path(), t6a, t6b);
}

// Ctrl-P, as the terminal sends it, on the summary of REVIEW62: the screen
// saved as text in the working folder, row 25 naming the file, the screen
// above it unchanged; the answer files are only read.
TEST(ReviewEndToEnd, CtrlPSavesTheScreenInTheWorkingFolder) {
  testutil::TempDir work;
  const std::string t6a = testutil::lines(test_two::k6A.question_count(), "-");
  const std::string t6b = testutil::lines(test_two::k6B.question_count(), "P");
  testutil::write_file(work / "T6A", t6a);
  testutil::write_file(work / "T6B", t6b);
  vt::Terminal t({(program_dir() / "REVIEW62").string()},
                 vt::Options{.cwd = work.path(), .env = vt::standard_environment()});
  ASSERT_TRUE(t.wait_for_text(4, 22, "REMEMBER: ")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(5, 22, "TOTAL    RIGHT    WRONG    SAT SCORE")) << t.screen_text();
  t.settle();
  std::vector<std::string> before;
  for (int r = 1; r <= 24; ++r) before.push_back(t.row_text(r));
  t.type("p", VTERM_MOD_CTRL);
  ASSERT_TRUE(t.wait_for_contains("[Ctrl-P] Screen saved to SCREEN-")) << t.screen_text();
  t.settle();
  std::vector<std::filesystem::path> saved;
  for (const auto& e : std::filesystem::directory_iterator(work.path()))
    if (e.path().filename().string().starts_with("SCREEN-")) saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NE(t.row_text(25).find(saved[0].filename().string() + " in the working folder"), std::string::npos)
      << t.row_text(25);
  const std::string text = testutil::read_file(saved[0]);
  std::size_t from = 0;
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(t.row_text(r), before[static_cast<std::size_t>(r - 1)]) << "row " << r;
    const std::size_t end = text.find('\n', from);
    ASSERT_NE(end, std::string::npos) << "row " << r;
    std::string shown = before[static_cast<std::size_t>(r - 1)];
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(text.substr(from, end - from), shown) << "row " << r;
    from = end + 1;
  }
  EXPECT_EQ(testutil::read_file(work / "T6A"), t6a);
  EXPECT_EQ(testutil::read_file(work / "T6B"), t6b);
  t.signal(SIGTERM);
  ASSERT_TRUE(t.wait_exit().has_value());
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now())) << vt::describe_modes(t.modes_now());
}

}  // namespace

namespace {

// A practice run in a real terminal: HUB6, the verbal analysis, its
// incorrect answers, P, the one missed question answered right at the
// first try, the summary, and Enter back to the list as it was; the answer
// files only read, and a practice line in HISTORY.
TEST(ReviewEndToEnd, PracticeTheMissedQuestionAndBackToTheList) {
  const char key2 = test_two::k6A.key_letter(2);
  std::string t6a, t6b;
  for (int q = 1; q <= test_two::k6A.question_count(); ++q)
    t6a += (q == 2 ? std::string(key2 == 'A' ? "B" : "A") : std::string(1, test_two::k6A.key_letter(q))) + "\r\n";
  for (int q = 1; q <= test_two::k6B.question_count(); ++q) t6b += std::string(1, test_two::k6B.key_letter(q)) + "\r\n";
  testutil::TempDir work;
  testutil::write_file(work / "T6A", t6a);
  testutil::write_file(work / "T6B", t6b);
  write_question_files(work);
  for (const test_two::Pair& pair : test_two::kPairs) {
    for (const test_two::Block& b : pair.blocks)
      testutil::write_file(work / ("MESS" + std::string(pair.code) + std::to_string(b.directions)), "0\r\n");
  }

  vt::Terminal t({(program_dir() / "HUB6").string()},
                 vt::Options{.cwd = work.path(), .env = vt::standard_environment()});
  ASSERT_NO_FATAL_FAILURE(open_verbal_incorrect_answers(t));
  ASSERT_TRUE(t.wait_for_contains("[P]/[R] Practise missed/+passed")) << t.screen_text();
  t.settle();
  const std::string list = t.screen_text();

  t.type("p");
  ASSERT_TRUE(t.wait_for_text(7, 16, "Lead of 6A 2")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(1, 21, 10), "QUESTION 2");
  EXPECT_EQ(t.text_at(1, 55, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(t.text_at(8, 16, 18), "(A) choice of 6A 2");
  t.type(std::string(1, key2));
  ASSERT_TRUE(t.wait_for_text(22, 16, "(" + std::string(1, key2) + ") Correct!")) << t.screen_text();
  t.type("x");
  ASSERT_TRUE(t.wait_for_contains("Practice: 1 of 1")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(3, 31, "PRACTICE SUMMARY")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_contains("1 of 1 right at the first try.")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(3, 25, "QUESTIONS ANSWERED INCORRECTLY")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.screen_text(), list);
  EXPECT_EQ(testutil::read_file(work / "HISTORY").substr(0, 9), "practice ");

  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_contains("Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  expect_read_only_and_ended(t, work.path(), t6a, t6b);
}

}  // namespace
