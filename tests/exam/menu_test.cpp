// The module menu, Erase, the mode screen and the quit dialog.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;

std::string one_record(int n, int at, const std::string& value) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += (i == at ? value : "-") + "\r\n";
  return out;
}

TEST(ModuleMenu, ShortMenuForAFreshFile) {
  for (const testtwo::PairData* pair : {&testtwo::pair_6a(), &testtwo::pair_6b()}) {
    ExamRun run(*pair);
    run.h().keys("B");
    const std::string before = testutil::read_file(run.answer_path());
    ASSERT_EQ(run.run().kind, Kind::kIdle);
    const rt::Screen& s = run.h().screens_at_keys().at(0);
    // The two headers differ in spacing as well as number, and so in length: 22 characters for 6A
    // and 21 for 6B. The colour checks below take their columns from that length.
    const std::string header = pair == &testtwo::pair_6a() ? " Test Two:  Section 1 " : " Test Two: Section 4 ";
    EXPECT_EQ(s.text_at(1, 25, static_cast<int>(header.size())), header);
    EXPECT_EQ(s.cell(1, 25).fg, 0);
    EXPECT_EQ(s.cell(1, 25).bg, 11);
    // The header starts at column 25, so a 22 character one ends at 46; column 47 must be back on
    // the plain background.
    EXPECT_EQ(s.cell(1, 24 + static_cast<int>(header.size())).bg, 11);
    EXPECT_EQ(s.cell(1, 25 + static_cast<int>(header.size())).bg, 0);
    EXPECT_EQ(trimmed(s, 5), std::string(24, ' ') + "[A]   Take test");
    EXPECT_EQ(trimmed(s, 7), std::string(24, ' ') + "[Esc] Quit to main menu");
    EXPECT_EQ(trimmed(s, 9), "");
    EXPECT_EQ(s.cell(5, 25).fg, 6);
    // B is no entry of the short menu.
    ASSERT_EQ(run.h().sounds().size(), 1u);
    EXPECT_EQ(run.h().sounds()[0].hz, 200);
    EXPECT_EQ(run.h().sounds()[0].ticks, 0.2);
    // A refused key must leave the answer file byte for byte as it was.
    EXPECT_EQ(testutil::read_file(run.answer_path()), before);
  }
}

// One record other than "-" anywhere is enough for the Erase entry, and so is a file with no
// records at all. No keys are sent, so the final screen is the first menu.
TEST(ModuleMenu, FullMenuWhenAnswersExist) {
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"a letter on the first line", one_record(80, 1, "A")},
      {"a P on the last line", one_record(80, 80, "P")},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a(), c.file);
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.what;
    const rt::Screen& s = run.h().screen();
    EXPECT_EQ(trimmed(s, 5), std::string(24, ' ') + "[A]   Take test") << c.what;
    EXPECT_EQ(trimmed(s, 7), std::string(24, ' ') + "[B]   Erase existing answers") << c.what;
    EXPECT_EQ(trimmed(s, 9), std::string(24, ' ') + "[Esc] Quit to main menu") << c.what;
  }
}

TEST(ModuleMenu, EraseWritesTheEmptyStateAndShowsTheShortMenu) {
  for (const std::string key : {"b", "B"}) {
    // The file starts with 81 lines; Erase must write exactly 80, not just blank the lines it
    // finds.
    ExamRun run(testtwo::pair_6a(), one_record(80, 1, "A") + "C\r\n");  // with a line too many
    run.h().key(key).key("y").key("x");
    ASSERT_EQ(run.run().kind, Kind::kIdle);
    EXPECT_EQ(testutil::read_file(run.answer_path()), testutil::lines(80, "-"));
    const auto& sounds = run.h().sounds();
    // The beep, one click per question, then the refusal of "x" at the
    // short menu.
    ASSERT_EQ(sounds.size(), 82u);
    EXPECT_TRUE(sounds[0].beep);
    for (int i = 1; i <= 80; ++i) {
      EXPECT_EQ(sounds[i].hz, 50);
      EXPECT_EQ(sounds[i].ticks, 0.1);
    }
    EXPECT_EQ(sounds[81].hz, 200);
    // Keys 0 and 1 are the Erase and its Y, so entry 2 is the short menu that x meets.
    const rt::Screen& s = run.h().screens_at_keys().at(2);
    // Row 7 held the 28 character Erase entry before. The Quit entry has 23, so the row is
    // compared over all 80 columns (24 + 23 + 33) to show that no tail of the old text is left.
    EXPECT_EQ(s.row_text(7), std::string(24, ' ') + "[Esc] Quit to main menu" + std::string(33, ' '));
    EXPECT_EQ(trimmed(s, 9), "");
    EXPECT_EQ(trimmed(s, 5), std::string(24, ' ') + "[A]   Take test");
  }
}

// Only Y or y quits. N, n and Enter close the dialog with the menu still in place, and any other
// key tried here is refused with the dialog left open.
TEST(ModuleMenu, QuitDialog) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    bool quits;
  };
  const Case cases[] = {
      {"Y", {kEsc, "Y"}, true},
      {"y", {kEsc, "y"}, true},
      {"n", {kEsc, "n"}, false},
      {"N", {kEsc, "N"}, false},
      {"Enter means N", {kEsc, kEnter}, false},
      {"a blank is refused, then y", {kEsc, " ", "y"}, true},
  };
  for (const Case& c : cases) {
    // A record that is not "-" and a line too many: quitting rewrites the
    // file whole, with the loaded records unchanged.
    ExamRun run(testtwo::pair_6a(), one_record(80, 7, "D") + "A\r\n");
    for (const auto& k : c.keys) run.h().key(k);
    const rt::Outcome out = run.run();
    // Key 0 is the Esc, so entry 1 is the dialog as the next key finds it.
    const rt::Screen& dialog = run.h().screens_at_keys().at(1);
    EXPECT_EQ(dialog.text_at(23, 1, 80), std::string(80, '\xC4')) << c.what;
    EXPECT_EQ(dialog.cell(23, 1).fg, 11);
    EXPECT_EQ(trimmed(dialog, 24), std::string(15, ' ') + "Quit to main menu [Y/N]?  N") << c.what;
    EXPECT_EQ(dialog.cell(24, 16).fg, 11);
    // The default N is the 27th character of the prompt, which puts it at column 42.
    EXPECT_EQ(dialog.cell(24, 42).fg, 0);
    EXPECT_EQ(dialog.cell(24, 42).bg, 11);
    if (c.quits) {
      EXPECT_EQ(out.started, "HUB6") << c.what;
      EXPECT_EQ(testutil::read_file(run.answer_path()), one_record(80, 7, "D")) << c.what;
      EXPECT_EQ(run.h().screen().text_at(12, 20, 26), "One moment, please ... ...") << c.what;
    } else {
      EXPECT_EQ(out.kind, Kind::kIdle) << c.what;
      EXPECT_EQ(trimmed(run.h().screen(), 23), "") << c.what;
      EXPECT_EQ(trimmed(run.h().screen(), 24), "") << c.what;
      EXPECT_EQ(trimmed(run.h().screen(), 5), std::string(24, ' ') + "[A]   Take test") << c.what;
    }
    // The sound check is picked by the word "refused" in the case's label, so rewording that label
    // would silently drop it.
    if (std::string(c.what).find("refused") != std::string::npos) {
      ASSERT_EQ(run.h().sounds().size(), 1u);
      EXPECT_EQ(run.h().sounds()[0].hz, 200);
    }
  }
}

TEST(ModeScreen, TextsAndChoices) {
  ExamRun run(testtwo::pair_6a());
  run.h().keys("a").key("x").key("c");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screens_at_keys().at(1);
  EXPECT_EQ(s.text_at(1, 25, 22), " Test Two:  Section 1 ");
  const std::pair<int, std::string> rows[] = {
      {4, "[A] Testing Mode (timed): You can go"},
      {6, "    through the two sections or quit"},
      {8, "    the test anywhere."},
      {11, "[B] Learning Mode (untimed): You will"},
      {13, "    be tutored as you receive five"},
      {15, "    chances to choose a correct re-"},
      {17, "    sponse for each question.  Hints"},
      {19, "    and explanations are offered."},
      {22, "[C] Return to previous screen"},
  };
  for (const auto& [row, text] : rows) {
    EXPECT_EQ(trimmed(s, row), std::string(15, ' ') + text) << row;
    EXPECT_EQ(s.cell(row, 16).fg, 6);
  }
  // These are the rows from 2 to 24 that the table above leaves out. A text row added or moved
  // there has to be taken out of this list too.
  for (int row : {2, 3, 5, 7, 9, 10, 12, 14, 16, 18, 20, 21, 23, 24}) EXPECT_EQ(trimmed(s, row), "") << row;
  ASSERT_EQ(run.h().sounds().size(), 1u);
  EXPECT_EQ(run.h().sounds()[0].hz, 200);
  // "c": the module menu again.
  EXPECT_EQ(trimmed(run.h().screen(), 5), std::string(24, ' ') + "[A]   Take test");
  // Quit on row 7 identifies the short menu; the full one has Erase there and Quit on row 9.
  EXPECT_EQ(trimmed(run.h().screen(), 7), std::string(24, ' ') + "[Esc] Quit to main menu");
}

TEST(ModeScreen, ReturningLoadsTheFileAgain) {
  // An Erase, then the mode screen and back: the file as erased is loaded,
  // so the short menu shows.
  ExamRun run(testtwo::pair_6a(), one_record(80, 1, "A"));
  run.h().keys("b").keys("y").keys("a").keys("C");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  // Had the erased state not reached the file, the stored A would bring back the full menu, with
  // Erase on this row.
  EXPECT_EQ(trimmed(run.h().screen(), 7), std::string(24, ' ') + "[Esc] Quit to main menu");
}

TEST(ModeScreen, EscDeclinedClearsThePromptRowsOnly) {
  ExamRun run(testtwo::pair_6a());
  run.h().keys("a").key(kEsc).key("n");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screen();
  EXPECT_EQ(trimmed(s, 23), "");
  EXPECT_EQ(trimmed(s, 24), "");
  // Row 22 lies directly above the dialog's line on row 23, so this catches a clearing that starts
  // one row too high.
  EXPECT_EQ(trimmed(s, 22), std::string(15, ' ') + "[C] Return to previous screen");
}

TEST(ModeScreen, TheModesStartAtQuestionOne) {
  for (const std::string mode : {"a", "A", "b", "B"}) {
    ExamRun run(testtwo::pair_6b());
    run.h().keys("a").key(mode);
    ASSERT_EQ(run.run().kind, Kind::kIdle);
    const rt::Screen& s = run.h().screen();
    EXPECT_EQ(s.text_at(1, 21, 11), "QUESTION 1 ") << mode;
    EXPECT_EQ(s.text_at(1, 55, 21), " Test Two: Section 4 ") << mode;
    // Both modes open on the same title, so the minutes label on row 2 is what tells them apart
    // here: present when testing, blank when learning.
    const bool testing = mode == "a" || mode == "A";
    EXPECT_EQ(s.text_at(2, 55, 12), testing ? "MINUTES LEFT" : std::string(12, ' ')) << mode;
  }
}

}  // namespace
