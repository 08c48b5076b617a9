// The test modules in a real terminal, started from HUB6 as a student
// would: a timed run of EXAM6A, EXAM6B from section 4 into section 5, and
// Learning Mode in EXAM6A. Each ends back at the main menu, and the answer
// file is checked line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/vtdriver.h"
#include "facts/test_two.h"
#include "support/testutil.h"

namespace {

using namespace std::chrono_literals;

std::filesystem::path program_dir() {
  if (const char* dir = std::getenv("TREVANIC_PROGRAM_DIR")) return dir;
  return TREVANIC_PROGRAM_DIR_BUILT;
}

std::string repeated(const char* glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

const std::string kRule = repeated("\u2500", 80);
const std::string kLegend =
    "[\u2190] Last passed  [\u2192] Next passed  [\u2191] End of section  [\u25C4\u2500\u2518] Next question:";

// A working folder with fresh answer files, question text files whose
// lines name their question, and directions files: one page before the
// first question of each pair, two pages before the reading questions,
// none elsewhere.
struct Folder {
  testutil::TempDir dir;
  Folder() {
    for (const test_two::Pair& pair : test_two::kPairs) {
      testutil::write_file(dir / ("T" + std::string(pair.code)), testutil::lines(pair.question_count(), "-"));
      write_pair(pair);
    }
  }
  void write_pair(const test_two::Pair& pair) {
    const std::string code(pair.code);
    const int verbal_last = pair.first_section_last();
    for (int g = 0; g < pair.groups(); ++g) {
      std::string text;
      for (int n = test_two::kGroupSize * g + 1; n <= test_two::kGroupSize * (g + 1); ++n) {
        const std::string num = std::to_string(n);
        text += "Lead of question " + num + "\r\n";
        for (char l : std::string("ABCDE")) text += std::string("(") + l + ") choice of " + num + "\r\n";
        text += "Hint for " + num + "\r\n";
        for (char l : std::string("ABCDE"))
          text +=
              n <= verbal_last ? std::string("(") + l + ") why, for " + num + "\r\n" : "Solution of " + num + "\r\n";
      }
      testutil::write_file(dir / ("SAT" + code + std::to_string(g)), text);
    }
    for (const test_two::Block& b : pair.blocks) {
      const int d = b.directions;
      std::string content =
          d == 9 ? "1\r\n" + testutil::lines(8, "") + "Directions of pair " + code + "\r\n" : std::string("0\r\n");
      if (b.kind == test_two::Kind::kReadingComprehension)
        content = "2\r\nPassage of pair " + code + ", page 1\r\n" + testutil::lines(8, "") + "Passage of pair " + code +
                  ", page 2\r\n" + testutil::lines(8, "");
      testutil::write_file(dir / ("MESS" + code + std::to_string(d)), content);
    }
  }
  std::vector<std::string> records(const std::string& name) const { return testutil::records(dir / name); }
};

// From the main menu into a module's question 1, past its directions page.
void into_question_one(vt::Terminal& t, const char* hub_key, const char* mode_key, const std::string& code) {
  ASSERT_TRUE(t.wait_for_text(8, 28, "[A]   Sections 1 & 2")) << t.screen_text();
  t.type(hub_key);
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode (timed): You can go")) << t.screen_text();
  t.type(mode_key);
  ASSERT_TRUE(t.wait_for_text(20, 16, "Directions of pair " + code)) << t.screen_text();
  EXPECT_EQ(t.text_at(24, 16, 31), "Hit any key to continue ... ...");
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
}

TEST(ExamEndToEnd, TimedRunOfExam6A) {
  Folder f;
  vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
  into_question_one(t, "a", "a", "6A");
  ASSERT_TRUE(t.wait_for_text(2, 55, "MINUTES LEFT")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(1, 55, 22), " Test Two:  Section 1 ");
  // The time bar; its right end may already hold arrows.
  EXPECT_EQ(t.text_at(2, 16, 20), repeated("\u2550", 20));
  EXPECT_EQ(t.text_at(2, 51, 4), " 30 ");
  EXPECT_EQ(t.text_at(7, 16, 18), "Lead of question 1");
  EXPECT_EQ(t.text_at(8, 16, 15), "(A) choice of 1");
  EXPECT_EQ(t.text_at(18, 16, 8), "(P) Pass");
  // The colours: the header in inverse of the highlight, the lead line in
  // the highlight, the choices in the normal colour.
  const vt::Colour highlight = t.cell(7, 16).fg;
  const vt::Colour normal = t.cell(8, 16).fg;
  EXPECT_NE(highlight, normal);
  EXPECT_EQ(t.cell(1, 56).bg, highlight);
  EXPECT_EQ(t.cell(2, 68).fg, highlight);
  EXPECT_EQ(t.cell(2, 55).fg, normal);
  // The clock text and the arrows move on row 2.
  EXPECT_TRUE(std::regex_match(t.text_at(2, 68, 8), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
      << t.text_at(2, 68, 8);
  const std::string clock = t.text_at(2, 68, 8);
  ASSERT_TRUE(t.wait_for([&](const vt::Terminal& s) { return s.text_at(2, 68, 8) != clock; }, 3000ms));
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.text_at(2, 38, 1) == "\u00AB"; }, 4000ms))
      << t.text_at(2, 16, 25);
  EXPECT_EQ(t.cell(2, 40).fg, highlight);

  // B at question 1; D, then A at question 2; P at question 3; then quit.
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  EXPECT_EQ(t.row_text(23), kRule);
  EXPECT_EQ(t.text_at(24, 76, 3), " 2 ");
  EXPECT_EQ(t.cell(10, 16).fg, highlight);
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 2 ")) << t.screen_text();
  t.type("d");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for([&](const vt::Terminal& s) { return s.cell(8, 16).fg == highlight; })) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.cell(14, 16).fg, normal) << "D lost its highlight";
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 3 ")) << t.screen_text();
  t.type("p");
  ASSERT_TRUE(t.wait_for([&](const vt::Terminal& s) { return s.cell(18, 16).fg == highlight; })) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  EXPECT_EQ(t.text_at(24, 41, 3), " N ");
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();

  std::vector<std::string> expected(80, "-");
  expected[0] = "B";
  expected[1] = "A";
  expected[2] = "P";
  EXPECT_EQ(f.records("T6A"), expected);
  EXPECT_EQ(f.records("T6B"), std::vector<std::string>(65, "-"));
}

TEST(ExamEndToEnd, Exam6BFromSectionFourIntoSectionFive) {
  Folder f;
  vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
  into_question_one(t, "b", "a", "6B");
  t.settle();
  EXPECT_EQ(t.text_at(1, 55, 21), " Test Two: Section 4 ");
  t.type("c");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.key(VTERM_KEY_UP);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Leave this section [Y/N]? ")) << t.screen_text();
  EXPECT_EQ(t.text_at(24, 42, 3), " N ");
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(24, 16, "Go to next section [Y/N]? ")) << t.screen_text();
  EXPECT_EQ(t.text_at(24, 42, 3), " Y ");
  EXPECT_EQ(t.text_at(1, 21, 11), "QUESTION 1 ") << "asked over the question screen";
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(1, 55, " Test Two: Section 5 ")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(7, 16, "Lead of question 41")) << t.screen_text();
  EXPECT_EQ(t.text_at(1, 21, 11), "QUESTION 1 ");
  ASSERT_TRUE(t.wait_for_text(2, 51, " 30 MINUTES LEFT")) << t.screen_text();
  // E is accepted everywhere in EXAM6B.
  t.type("e");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();

  std::vector<std::string> expected(65, "-");
  expected[0] = "C";
  expected[40] = "E";
  EXPECT_EQ(f.records("T6B"), expected);
  EXPECT_EQ(f.records("T6A"), std::vector<std::string>(80, "-"));
}

TEST(ExamEndToEnd, DirectionsAgainAtAReadingQuestion) {
  Folder f;
  vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
  into_question_one(t, "a", "a", "6A");
  // Question 28, the third of the reading block, reached by its number:
  // the block's pages were not shown on the way.
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.type("28");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 28 ")) << t.screen_text();
  t.type("d");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.settle();
  const vt::Colour highlight = t.cell(7, 16).fg;
  const std::string question = t.screen_text();
  const std::string minutes = t.text_at(2, 51, 16);

  // F1: the passage, page by page; back with the up arrow.
  t.function_key(1);
  ASSERT_TRUE(t.wait_for_text(4, 16, "Passage of pair 6A, page 1")) << t.screen_text();
  EXPECT_EQ(t.text_at(1, 25, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(t.text_at(24, 16, 31), "Hit any key to continue ... ...");
  EXPECT_EQ(t.row_text(23), kRule);
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(4, 16, "Passage of pair 6A, page 2")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(25, 2, "[\u2191] Previous page")) << t.screen_text();
  t.key(VTERM_KEY_UP);
  ASSERT_TRUE(t.wait_for_text(4, 16, "Passage of pair 6A, page 1")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(4, 16, "Passage of pair 6A, page 2")) << t.screen_text();
  t.type(" ");
  // Back at the question as it was: D still the answer, the legend below.
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 28 ")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(14, 16, 16), "(D) choice of 28");
  EXPECT_EQ(t.cell(14, 16).fg, highlight);
  EXPECT_EQ(t.text_at(2, 51, 16), minutes);
  // Every row but the clock row as before the pages.
  const std::string now = t.screen_text();
  const auto without_clock_row = [](const std::string& text) {
    const std::size_t first = text.find('\n') + 1;
    return text.substr(0, first) + text.substr(text.find('\n', first) + 1);
  };
  EXPECT_EQ(without_clock_row(now), without_clock_row(question));

  // R does the same; Esc on a page quits, with the answers saved.
  t.type("r");
  ASSERT_TRUE(t.wait_for_text(4, 16, "Passage of pair 6A, page 1")) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  std::vector<std::string> expected(80, "-");
  expected[0] = "A";
  expected[27] = "D";
  EXPECT_EQ(f.records("T6A"), expected);
}

TEST(ExamEndToEnd, LearningModeInExam6A) {
  Folder f;
  vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
  into_question_one(t, "a", "b", "6A");
  t.settle();
  EXPECT_EQ(t.text_at(2, 51, 16), std::string(16, ' ')) << "no minutes in Learning Mode";
  const vt::Colour highlight = t.cell(7, 16).fg;

  // A wrong letter: the feedback, then the explanation of B and the hint.
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(22, 16, "(B) Wrong.")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(24, 16, "Hit any key to continue ... ...")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(9, 16, "EXPLANATION OF INCORRECT ANSWER  B :")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(24, 16, "Try this question again [Y/N]? ")) << t.screen_text();
  EXPECT_EQ(t.text_at(10, 16, 14), "(B) why, for 1");
  EXPECT_EQ(t.text_at(16, 16, 5), "HINT:");
  EXPECT_EQ(t.text_at(17, 16, 10), "Hint for 1");
  EXPECT_EQ(t.cell(17, 16).fg, highlight);
  EXPECT_EQ(t.cell(9, 49).bg, highlight) << "the letter's label box";

  // Y: the question again, B still highlighted; then the right letter.
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(8, 16, "(A) choice of 1")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.cell(10, 16).fg, highlight);
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(22, 16, "(A) Correct!")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(16, 16, "CORRECT ANSWER  A :")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  EXPECT_EQ(t.text_at(17, 16, 14), "(A) why, for 1");

  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  std::vector<std::string> expected(80, "-");
  expected[0] = "B";  // the first letter of the visit
  EXPECT_EQ(f.records("T6A"), expected);
}

}  // namespace

namespace {

// From the main menu to EXAM6A's full menu; "b" asks before it erases: "n"
// keeps the answers, "y" erases them, and the main menu then offers no
// analysis of the pair.
TEST(ExamEndToEnd, EraseAsksFirst) {
  Folder f;
  std::vector<std::string> given(80, "-");
  given[4] = "C";
  std::string content;
  for (const std::string& r : given) content += r + "\r\n";
  testutil::write_file(f.dir / "T6A", content);
  vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
  ASSERT_TRUE(t.wait_for_text(8, 28, "[A]   Sections 1 & 2")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(7, 25, "[B]   Erase existing answers")) << t.screen_text();
  const std::string question = "Erase the answers of Sections 1 and 2 [Y/N]? ";
  for (const char* reply : {"n", "y"}) {
    t.type("b");
    ASSERT_TRUE(t.wait_for_text(24, 16, question)) << t.screen_text();
    EXPECT_EQ(t.row_text(23), kRule);
    EXPECT_EQ(t.text_at(24, 16 + static_cast<int>(question.size()), 3), " N ");
    EXPECT_TRUE(t.cell(24, 16 + static_cast<int>(question.size())).reverse ||
                t.cell(24, 16 + static_cast<int>(question.size())).bg != t.cell(24, 16).bg);
    t.type(reply);
    ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.row_text(24).find("Erase") == std::string::npos; }))
        << t.screen_text();
    t.settle();
    if (std::string(reply) == "n") {
      EXPECT_EQ(t.text_at(7, 25, 28), "[B]   Erase existing answers") << t.screen_text();
      EXPECT_EQ(f.records("T6A"), given);
    }
  }
  ASSERT_TRUE(t.wait_for_text(7, 25, "[Esc] Quit to main menu")) << t.screen_text();
  EXPECT_EQ(f.records("T6A"), std::vector<std::string>(80, "-"));
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
}

}  // namespace

namespace {

// A screen drawn before a pause (texts read, a save, the next program
// started) reaches the terminal before the pause, however soon the next
// screen is drawn over it: the bytes the terminal got, taken in one at a
// time from the key on, show it at some moment.
TEST(ExamEndToEnd, AScreenDrawnBeforeAPauseReachesTheTerminal) {
  const auto at_menu = [](vt::Terminal& t) {
    t.type("a");
    ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  };
  const auto at_mode_screen = [&](vt::Terminal& t) {
    at_menu(t);
    if (::testing::Test::HasFatalFailure()) return;
    t.type("a");
    ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode (timed): You can go")) << t.screen_text();
  };
  const auto at_quit_dialog = [](vt::Terminal& t) {
    t.key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]?  N ")) << t.screen_text();
  };
  const auto one_moment = [](const vt::Terminal& s) { return s.text_at(12, 20, 26) == "One moment, please ... ..."; };
  const auto yes_shown = [](const vt::Terminal& s) { return s.text_at(24, 16, 28) == "Quit to main menu [Y/N]?  Y "; };
  const auto main_menu = [](const vt::Terminal& s) { return s.text_at(2, 28, 11) == " Main Menu "; };

  struct Case {
    const char* what;
    std::function<void(vt::Terminal&)> before;  // from the main menu to the screen before the key
    std::string key;
    std::function<bool(const vt::Terminal&)> after;  // the screen the pause leads to
    std::function<bool(const vt::Terminal&)> drawn;  // the screen drawn for the pause
  };
  const Case cases[] = {
      {"Learning Mode: One moment while the texts are read", at_mode_screen, "b",
       [](const vt::Terminal& s) { return s.text_at(20, 16, 21) == "Directions of pair 6A"; }, one_moment},
      {"Y at the module menu's quit dialog, before the save",
       [&](vt::Terminal& t) {
         at_menu(t);
         if (!::testing::Test::HasFatalFailure()) at_quit_dialog(t);
       },
       "y", main_menu, yes_shown},
      {"Y at a question's quit dialog, before the history and the save",
       [&](vt::Terminal& t) {
         at_mode_screen(t);
         if (::testing::Test::HasFatalFailure()) return;
         t.type("a");
         ASSERT_TRUE(t.wait_for_text(20, 16, "Directions of pair 6A")) << t.screen_text();
         t.type(" ");
         ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
         t.type("c");
         ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
         at_quit_dialog(t);
       },
       "y", main_menu, yes_shown},
      {"One moment while the main menu starts",
       [&](vt::Terminal& t) {
         at_menu(t);
         if (!::testing::Test::HasFatalFailure()) at_quit_dialog(t);
       },
       "y", main_menu, one_moment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
    ASSERT_TRUE(t.wait_for_text(8, 28, "[A]   Sections 1 & 2")) << t.screen_text();
    c.before(t);
    if (HasFatalFailure()) return;
    t.settle();
    const std::size_t mark = t.bytes_received();
    EXPECT_FALSE(c.drawn(t));
    t.type(c.key);
    ASSERT_TRUE(t.wait_for(c.after)) << t.screen_text();
    t.settle();
    EXPECT_TRUE(t.ever_showed(c.drawn, mark));
  }
}

// The question screen's tools in a real terminal without colour, through
// the launcher over the bundled Test Two: M marks question 1, X and B strike
// B out, B is chosen all the same, O shows the overview, Esc puts the
// question back, and a number typed there goes to question 3. Every mark
// reads without colour: a glyph or a letter, bold only where highlighted.
TEST(ExamEndToEnd, TheToolsThroughTheLauncherWithoutColour) {
  testutil::TempDir work;
  vt::Terminal t({(program_dir() / "trevanic").string(), "--dir", work.path().string()},
                 vt::Options().environment(vt::with(vt::standard_environment(), "NO_COLOR", "1")));
  ASSERT_TRUE(t.wait_for_text(4, 19, "TREVANIC")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(8, 28, "[A]   Sections 1 & 2")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode (timed): You can go")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(24, 16, "Hit any key to continue ... ...")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
  const std::string legend = "[F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview";
  ASSERT_TRUE(t.wait_for_text(25, 2, legend)) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(1, 12, 8), std::string(8, ' '));
  const std::string choice_b = t.text_at(10, 16, 3);
  EXPECT_EQ(choice_b, "(B)");
  EXPECT_FALSE(t.cell(10, 16).bold);

  // M: the mark left of the title, bold as every highlight is here.
  t.type("m");
  ASSERT_TRUE(t.wait_for_text(1, 12, "\u2666 MARKED")) << t.screen_text();
  EXPECT_TRUE(t.cell(1, 14).bold);

  // X, then B: row 25 asks, then B is struck: "x" before its letter, plain.
  t.type("x");
  ASSERT_TRUE(t.wait_for_text(25, 2, "Strike out or restore which choice? [A]-[E]")) << t.screen_text();
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(10, 14, "x (B)")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(25, 2, legend)) << t.screen_text();
  t.settle();
  EXPECT_FALSE(t.cell(10, 16).bold);
  EXPECT_FALSE(t.cell(10, 16).reverse);

  // B chosen all the same: highlighted (bold), the mark kept.
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.cell(10, 16).bold; })) << t.screen_text();
  EXPECT_EQ(t.text_at(10, 14, 5), "x (B)");
  t.settle();
  const std::string question = t.screen_text();

  // O: the overview; question 1 set apart in inverse behind a pointer.
  t.type("o");
  ASSERT_TRUE(t.wait_for_text(2, 12, "SECTION OVERVIEW")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(4, 12, 7), "\u25BA 1 B \u2666");
  EXPECT_TRUE(t.cell(4, 14).reverse);
  EXPECT_EQ(t.text_at(6, 12, 7), "  2 -  ");
  EXPECT_FALSE(t.cell(6, 14).reverse);
  EXPECT_EQ(t.text_at(4, 25, 5), " 10 -");
  EXPECT_EQ(t.text_at(2, 55, 12), "MINUTES LEFT");

  // Esc: the question as it was, but for the clock row.
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(1, 12, "\u2666 MARKED QUESTION 1 ")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.settle();
  const auto without_clock_row = [](const std::string& text) {
    const std::size_t first = text.find('\n') + 1;
    return text.substr(0, first) + text.substr(text.find('\n', first) + 1);
  };
  EXPECT_EQ(without_clock_row(t.screen_text()), without_clock_row(question));

  // O, 3, Enter: question 3, unmarked, nothing struck.
  t.type("o");
  ASSERT_TRUE(t.wait_for_text(2, 12, "SECTION OVERVIEW")) << t.screen_text();
  t.type("3");
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(1, 12, std::string(9, ' ') + "QUESTION 3 ")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(25, 2, legend)) << t.screen_text();
  EXPECT_EQ(t.text_at(10, 14, 5), "  (B)");

  // T: the minutes and the arrows go, the clock text stays; T again brings
  // them back.
  ASSERT_TRUE(t.wait_for_text(2, 55, "MINUTES LEFT")) << t.screen_text();
  t.type("t");
  ASSERT_TRUE(t.wait_for_text(2, 51, std::string(16, ' '))) << t.screen_text();
  EXPECT_NE(t.text_at(2, 68, 8), std::string(8, ' '));
  t.type("t");
  ASSERT_TRUE(t.wait_for_text(2, 55, "MINUTES LEFT")) << t.screen_text();

  // F1: the antonyms' directions again, row 25 naming the keys page; F1
  // there shows it, and a key brings the question back.
  t.function_key(1);
  ASSERT_TRUE(t.wait_for_text(25, 2, "[F1] All keys")) << t.screen_text();
  t.function_key(1);
  ASSERT_TRUE(t.wait_for_text(3, 16, "THE KEYS OF THE QUESTION SCREEN")) << t.screen_text();
  EXPECT_TRUE(t.contains("Testing Mode: hide or show the minutes and time bar"));
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(1, 12, std::string(9, ' ') + "QUESTION 3 ")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(25, 2, legend)) << t.screen_text();

  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  // The answer file holds the answer only: no mark, no strike.
  std::vector<std::string> expected(80, "-");
  expected[0] = "B";
  EXPECT_EQ(testutil::records(work / "T6A"), expected);
}

// The clock file's seconds left of section 1, -1 for none.
int seconds_left_of_section_one(const Folder& f) {
  const std::string text = testutil::read_file(f.dir / "T6A.CLK");
  const std::size_t at = text.find("section 1 ");
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + 10));
}

// A timed section left with Esc and Y keeps its time left; started again,
// it goes on with it and row 25 says so, until the next key.
TEST(ExamEndToEnd, ATimedSectionQuitAndResumed) {
  Folder f;
  vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
  into_question_one(t, "a", "a", "6A");
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.pump(2500ms);
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  const int first = seconds_left_of_section_one(f);
  EXPECT_LT(first, 1798) << "two seconds and more were used\n" << testutil::read_file(f.dir / "T6A.CLK");
  EXPECT_GT(first, 0);

  // Again: resumed, with the notice over the legend until the next key.
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode (timed): You can go")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(20, 16, "Directions of pair 6A")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(25, 2, "Resumed: 30 minutes left")) << t.screen_text();
  EXPECT_EQ(t.text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(t.text_at(2, 51, 16), " 30 MINUTES LEFT");
  EXPECT_EQ(t.cell(10, 16).fg, t.cell(7, 16).fg) << "B still the answer";
  t.pump(2500ms);
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(25, 2, "[F1] or [R] Directions")) << "the key ended the notice\n" << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  // Went on from the time left: not a fresh 30 minutes.
  const int second = seconds_left_of_section_one(f);
  EXPECT_LT(second, first - 1) << testutil::read_file(f.dir / "T6A.CLK");
  EXPECT_EQ(f.records("T6A")[0], "B");
}
// trevanic --time=1.5: the factor goes down the chain, GREET6 to HUB6 to
// both modules; T hides the minutes in a real terminal.
TEST(ExamEndToEnd, ExtendedTimeDownTheChainFromTheLauncher) {
  Folder f;
  vt::Terminal t({(program_dir() / "trevanic").string(), "--dir", f.dir.path().string(), "--time=1.5"},
                 vt::Options{.cwd = f.dir.path(), .env = {}});
  ASSERT_TRUE(t.wait_for_text(4, 19, "TREVANIC SAT Practice Program")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(8, 28, "[A]   Sections 1 & 2")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(25, 38, "Extended time: 45 minutes a section (x1.5)")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode (timed): You can go")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(20, 16, "Directions of pair 6A")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(2, 51, " 45 MINUTES LEFT")) << t.screen_text();
  t.type("t");
  ASSERT_TRUE(t.wait_for_text(2, 51, std::string(16, ' '))) << t.screen_text();
  const std::string clock = t.text_at(2, 68, 8);
  ASSERT_TRUE(t.wait_for([&](const vt::Terminal& s) { return s.text_at(2, 68, 8) != clock; }, 3000ms))
      << "the clock runs on";
  EXPECT_EQ(t.text_at(2, 40, 1), " ") << "no arrows";
  t.type("t");
  ASSERT_TRUE(t.wait_for_text(2, 51, " 45 MINUTES LEFT")) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(25, 38, "Extended time: 45 minutes a section (x1.5)")) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
}
// The factor is believed only as the rest of a hand-over is: whoever starts
// a program directly may set TREVANIC_TIME, even with the mark of the
// program's own process, and the sections keep their 30 minutes.
TEST(ExamEndToEnd, ExtendedTimeIsNotTakenFromWhoeverStartsAProgram) {
  const std::string hub = (program_dir() / "HUB6").string();
  const std::vector<std::vector<std::string>> starts = {
      {hub}, {"/bin/sh", "-c", "exec env TREVANIC_TIME=2 TREVANIC_CHAIN=$$ " + hub}};
  for (const std::vector<std::string>& argv : starts) {
    Folder f;
    vt::Terminal t(argv,
                   vt::Options{.cwd = f.dir.path(), .env = vt::with(vt::standard_environment(), "TREVANIC_TIME", "2")});
    ASSERT_TRUE(t.wait_for_text(8, 28, "[A]   Sections 1 & 2")) << t.screen_text();
    t.type("a");
    ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.row_text(25), std::string(80, ' ')) << argv.back();
    t.type("a");
    ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode (timed): You can go")) << t.screen_text();
    t.type("a");
    ASSERT_TRUE(t.wait_for_text(20, 16, "Directions of pair 6A")) << t.screen_text();
    t.type(" ");
    ASSERT_TRUE(t.wait_for_text(2, 51, " 30 MINUTES LEFT")) << argv.back() << "\n" << t.screen_text();
    t.key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
    t.type("y");
    ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  }
}

}  // namespace

namespace {

// Learning Mode over the answers of a timed run: row 25 of the mode screen
// asks first; N keeps the screen as it was, Y keeps the answers in HISTORY
// and goes on into Learning Mode.
TEST(ExamEndToEnd, LearningModeOverTimedAnswersAsksFirst) {
  Folder f;
  vt::Terminal t({(program_dir() / "HUB6").string()}, vt::Options{.cwd = f.dir.path(), .env = {}});
  into_question_one(t, "a", "a", "6A");
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(24, 2, kLegend)) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();

  t.type("a");
  ASSERT_TRUE(t.wait_for_text(7, 25, "[B]   Erase existing answers")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode (timed): You can go")) << t.screen_text();
  t.settle();
  const std::string mode_screen = t.screen_text();
  t.type("b");
  const std::string question = "Learning Mode replaces the timed answers in T6A; HISTORY keeps them [Y/N]? ";
  ASSERT_TRUE(t.wait_for_text(25, 2, question + " N ")) << t.screen_text();
  // The question in the prompt colour (not the mode screen's), the default
  // N in inverse of it, short of the last column.
  EXPECT_NE(t.cell(25, 2).fg, t.cell(4, 16).fg);
  EXPECT_EQ(t.cell(25, 76).fg, t.cell(25, 2).fg);
  EXPECT_EQ(t.cell(25, 78).bg, t.cell(25, 2).fg);
  EXPECT_EQ(t.text_at(25, 77, 4), " N  ");
  t.type("n");
  ASSERT_TRUE(t.wait_for_text(25, 2, std::string(78, ' '))) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.screen_text(), mode_screen);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "HISTORY"));

  t.type("b");
  ASSERT_TRUE(t.wait_for_text(25, 2, question)) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(20, 16, "Directions of pair 6A")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
  t.settle();
  EXPECT_EQ(t.text_at(2, 51, 16), std::string(16, ' ')) << "Learning Mode: no minutes";
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  const std::string history = testutil::read_file(f.dir / "HISTORY");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
  EXPECT_NE(history.find("\"answers\":[\"B\""), std::string::npos) << history;
  EXPECT_EQ(f.records("T6A")[0], "B");
}

}  // namespace
