// The question text files and directions files: when each is read, how the
// panels show their lines, and what bad files do.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::OpenLog;
using examtest::trimmed;
using examtest::typed;
using Kind = rt::Outcome::Kind;
using Names = std::vector<std::string>;

// Texts start in column 16, after these 15 blanks, which is why the colour checks look at column
// 16.
const std::string kIndent(15, ' ');

// A line of n characters whose pieces of 40 can be told apart: each piece
// starts with its own capital, then digits.
std::string patterned(std::size_t n, char first = 'A') {
  std::string s;
  // Character i is the piece marker when i is a multiple of 40, else the last digit of i:
  // patterned(41) starts "A123", has '9' at 39 and ends in "B". A piece on the wrong row or cut
  // one off shows in the comparison.
  for (std::size_t i = 0; i < n; ++i)
    s.push_back(i % 40 == 0 ? static_cast<char>(first + i / 40) : static_cast<char>('0' + i % 10));
  return s;
}

// Pieces count from 1: a line of 100 characters gives 40, 40 and 20, then "". The bounds test is
// needed because substr throws when its start lies beyond the end.
std::string piece(const std::string& line, int r) {
  const std::size_t start = 40 * static_cast<std::size_t>(r - 1);
  return start < line.size() ? line.substr(start, 40) : "";
}

// A row that shows piece r of a line, without trailing blanks.
std::string shown(const std::string& line, int r) {
  // A piece without text gives "" and not the bare indent, because a row read without trailing
  // blanks loses the indent too.
  const std::string p = piece(line, r);
  return p.empty() ? "" : kIndent + p;
}

TEST(TextGroups, OneReadForFiveQuestionsInSequence) {
  ExamRun run(testtwo::pair_6a());
  OpenLog log(run.path(""));
  ASSERT_TRUE(log.ok());
  run.testing();
  // A text file holds five questions and the files count from 0, so question q is in file (q - 1)
  // / 5. Six answers with Enter lead to question 7, the second one of SAT6A1.
  for (int q = 1; q <= 6; ++q) run.h().key("A").key(kEnter);
  run.h().key("A");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  EXPECT_EQ(log.opened(), (Names{"T6A", "MESS6A9", "SAT6A0", "SAT6A1"}));
  EXPECT_EQ(trimmed(run.h().screen(), 7), kIndent + "Lead of question 7");
}

// The way of moving decides, not whether the file was already read. Enter and the typed number of
// the next question count as in sequence; 4 typed at 1, or the right arrow to 2, reads SAT6A0 a
// second time. Enter from 20 to 21 reads because 21 is the first question of the next file.
TEST(TextGroups, OutOfSequenceMovesReadAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // from question 1, answered
    Names reads;                    // after T6A, MESS6A9, SAT6A0
    int lands;
  };
  const std::string right = rt::key::kRightKey;
  const Case cases[] = {
      // Question 16's directions are not shown: it was not visited.
      {"20 typed at 3", {kEnter, "A", kEnter, "B", "2", "0"}, {"SAT6A3"}, 20},
      {"then on to 21", {kEnter, "A", kEnter, "B", "2", "0", "C", kEnter}, {"SAT6A3", "SAT6A4"}, 21},
      {"the next question typed", {"2", kEnter}, {}, 2},
      {"4 typed at 1", {"4", kEnter}, {"SAT6A0"}, 4},
      {"right arrow to 2, the next one", {right}, {"SAT6A0"}, 2},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    OpenLog log(run.path(""));
    run.testing().h().key("A");
    for (const auto& k : c.keys) run.h().key(k);
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.what;
    Names expected{"T6A", "MESS6A9", "SAT6A0"};
    expected.insert(expected.end(), c.reads.begin(), c.reads.end());
    EXPECT_EQ(log.opened(), expected) << c.what;
    // The blank after the number keeps question 2 from matching 20 or 21.
    const std::string title = "QUESTION " + std::to_string(c.lands) + " ";
    EXPECT_EQ(run.h().screen().text_at(1, 21, static_cast<int>(title.size())), title) << c.what;
    EXPECT_EQ(trimmed(run.h().screen(), 7), kIndent + "Lead of question " + std::to_string(c.lands)) << c.what;
  }
}

// Question and file numbers run on through both sections. Section 1 of pair 6A has 45 questions,
// so in-section 35 is 45 + 35 = 80, in file 79 / 5 = 15. In 6B it has 40, so 25 becomes 65, in
// file 12.
TEST(TextGroups, LastQuestionsAndTheFirstOfTheSecondSection) {
  struct Case {
    const testtwo::PairData* pair;
    int in_second;  // in-section number in the second section
    int question;   // pair-wide
    std::string file;
  };
  const Case cases[] = {
      {&testtwo::pair_6a(), 1, 46, "SAT6A9"},
      {&testtwo::pair_6a(), 35, 80, "SAT6A15"},
      {&testtwo::pair_6b(), 1, 41, "SAT6B8"},
      {&testtwo::pair_6b(), 25, 65, "SAT6B12"},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    OpenLog log(run.path(""));
    run.testing();
    examtest::to_second_section(run.h(), c.in_second);
    ASSERT_EQ(run.run().kind, Kind::kIdle);
    EXPECT_EQ(trimmed(run.h().screen(), 7), kIndent + "Lead of question " + std::to_string(c.question));
    EXPECT_EQ(trimmed(run.h().screen(), 16), kIndent + "(E) choice of " + std::to_string(c.question));
    const Names opened = log.opened();
    EXPECT_EQ(opened.back(), c.file);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), c.file), 1);
  }
}

TEST(TextGroups, AnEmptyFileKeepsThePreviousTexts) {
  ExamRun run(testtwo::pair_6a());
  // A file without a single line is no error here, while one of 59 lines ends the run with error
  // 62. Question 6 is the first of this file and so takes its texts from position 1.
  testutil::write_file(run.group_path(1), "");
  run.testing();
  for (int q = 1; q <= 5; ++q) run.h().key("A").key(kEnter);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screen();
  EXPECT_EQ(s.text_at(1, 21, 11), "QUESTION 6 ");
  // Position 1 of the table still holds question 1's lines.
  EXPECT_EQ(trimmed(s, 7), kIndent + "Lead of question 1");
  EXPECT_EQ(trimmed(s, 8), kIndent + "(A) choice of 1");
}

TEST(TextGroups, AnEmptyFirstFileShowsEmptyLines) {
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.group_path(0), "");
  run.testing();
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screen();
  for (int r = 3; r <= 17; ++r) EXPECT_EQ(trimmed(s, r), "") << r;
  EXPECT_EQ(trimmed(s, 18), kIndent + "(P) Pass");
}

TEST(Panels, LeadLineBottomAligned) {
  struct Case {
    std::size_t length;
    int first_row;  // the row of piece 1; rows above it stay blank
  };
  // The lead owns rows 3 to 7 and ends on row 7, so n pieces start on row 8 - n: 130 characters
  // make 4 pieces, from row 4. An empty lead gives 8, and nothing is drawn. Past 200 characters
  // the five rows are full and the rest is not shown.
  const Case cases[] = {{0, 8}, {1, 7}, {40, 7}, {41, 6}, {80, 6}, {130, 4}, {200, 3}, {230, 3}, {250, 3}};
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    const std::string lead = patterned(c.length);
    run.set_line(1, 1, lead);
    run.testing();
    ASSERT_EQ(run.run().kind, Kind::kIdle);
    const rt::Screen& s = run.h().screen();
    for (int r = 3; r < c.first_row; ++r) EXPECT_EQ(trimmed(s, r), "") << c.length << " row " << r;
    for (int r = c.first_row; r <= 7; ++r) {
      EXPECT_EQ(trimmed(s, r), kIndent + piece(lead, r - c.first_row + 1)) << c.length << " row " << r;
      EXPECT_EQ(s.cell(r, 16).fg, 11) << c.length << " row " << r;
    }
    EXPECT_EQ(trimmed(s, 8), kIndent + "(A) choice of 1") << c.length;
  }
}

TEST(Panels, ChoiceLinesInPiecesOfForty) {
  struct Case {
    const char* what;
    int text_line;  // 2-6: A-E
    std::size_t length;
    std::vector<std::pair<int, std::string>> rows;  // expected rows, trimmed
  };
  const Case cases[] = {
      {"A empty: nothing on its rows", 2, 0, {{8, ""}, {9, ""}, {10, kIndent + "(B) choice of 1"}}},
      {"A of 40: its second row holds only the indent", 2, 40, {{9, ""}, {10, kIndent + "(B) choice of 1"}}},
      {"A of 80: its two rows, then B", 2, 80, {{10, kIndent + "(B) choice of 1"}}},
      {"E of 130: cut at its two rows, the pass line whole", 6, 130, {{18, kIndent + "(P) Pass"}, {19, ""}}},
      {"E of 250: the same", 6, 250, {{18, kIndent + "(P) Pass"}, {19, ""}, {23, ""}}},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    std::string line;
    // The letter follows from the line number: 6 gives 'A' + 4 = 'E'. The label takes 3 of the
    // wanted characters, hence the guard: 0 - 3 would wrap to a huge unsigned length. The label
    // also shifts the pattern, so a second piece begins with "789c".
    if (c.length > 0)
      line = "(" + std::string(1, static_cast<char>('A' + c.text_line - 2)) + ")" + patterned(c.length - 3, 'b');
    run.set_line(1, c.text_line, line);
    run.testing();
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.what;
    const rt::Screen& s = run.h().screen();
    const int first = 2 * c.text_line + 4;
    // A choice keeps to its two rows: never over the next one or the pass line.
    const int pieces = std::min(static_cast<int>(line.size() / 40) + 1, 2);
    for (int r = 1; r <= pieces && c.length > 0; ++r) {
      const int row = first + r - 1;
      EXPECT_EQ(trimmed(s, row), shown(line, r)) << c.what << " row " << row;
    }
    for (const auto& [row, text] : c.rows) EXPECT_EQ(trimmed(s, row), text) << c.what << " row " << row;
  }
}

TEST(Panels, ALongChoiceENeverDrawsOverThePassLine) {
  // E lit as the answer, the pass line lit as the next answer, then E again:
  // each draw of E keeps to its rows 16 and 17.
  ExamRun run(testtwo::pair_6a());
  // The line has 3 + 197 = 200 characters, five pieces: drawn in full it would fill rows 16 to 20
  // and cover the pass line on row 18.
  const std::string long_e = "(E)" + patterned(197, 'b');
  run.set_line(1, 6, long_e);
  run.testing().h().key("E").key("P").key("E");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  // Each kept screen is what a key found before it acted. P found E lit, the second E found the
  // pass line lit, and the current screen is the state after that E.
  const std::vector<const rt::Screen*> screens = {&at.at(at.size() - 2), &at.back(), &run.h().screen()};
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const rt::Screen& s = *screens[i];
    const bool passed = i == 1;
    EXPECT_EQ(trimmed(s, 16), shown(long_e, 1)) << i;
    EXPECT_EQ(trimmed(s, 17), shown(long_e, 2)) << i;
    EXPECT_EQ(trimmed(s, 18), kIndent + "(P) Pass") << i;
    EXPECT_EQ(s.cell(16, 16).fg, passed ? 6 : 11) << i;
    EXPECT_EQ(s.cell(18, 16).fg, passed ? 11 : 6) << i;
    EXPECT_EQ(trimmed(s, 19), "") << i;
  }
}

TEST(Panels, AllPiecesOfALineTakeItsColour) {
  // The stored answer B: every piece of the long choice B is highlighted,
  // the others are not.
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}}));
  // 3 + 77 = 80 characters fill both rows of choice B, so its second row has text whose colour can
  // be checked.
  run.set_line(1, 3, "(B)" + patterned(77, 'b'));
  run.h().keys("aa");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screen();
  for (int row : {10, 11}) EXPECT_EQ(s.cell(row, 16).fg, 11) << row;
  for (int row : {8, 12, 14, 16}) EXPECT_EQ(s.cell(row, 16).fg, 6) << row;
  EXPECT_EQ(s.cell(10, 1).fg, 6) << "the indent stays normal";
}

TEST(Directions, PagesOfAFile) {
  struct Case {
    const char* what;
    std::string content;
    int pages;  // -1: the error screen for input past end
  };
  const std::string nine = testutil::lines(9, "a line of a page");
  // The first line is the page count and each page takes nine lines: 2 pages need 1 + 18 = 19.
  // Blanks before the count are skipped, text or an empty line counts as 0, and 1E9 is read as an
  // exponent. Zero or less shows no page and goes on to the question; too few lines, or no count
  // line at all, is an error.
  const Case cases[] = {
      {"two pages, 19 lines", "2\r\n" + nine + nine, 2},
      {"two pages promised, 18 lines", "2\r\n" + nine + testutil::lines(8, "x"), -1},
      {"a count with blanks before it", "   1\r\n" + nine, 1},
      {"zero", "0\r\n", 0},
      {"negative", "-3\r\n" + nine, 0},
      {"not a number", "pages\r\n" + nine, 0},
      {"an empty first line", "\r\n" + nine, 0},
      {"more pages than the table of 6 holds", "7\r\n" + testutil::lines(63, "more"), 7},
      {"a huge count", "1E9\r\n" + nine, -1},
      {"an empty file", "", -1},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    run.set_directions(9, c.content);
    run.testing();
    // Eight keys are one more than the longest good file has pages, so question 1 is reached in
    // each good case; the blanks left over do not move off it.
    for (int p = 0; p < 8; ++p) run.h().key(" ");
    const rt::Outcome out = run.run();
    const auto& at = run.h().screens_at_keys();
    if (c.pages < 0) {
      EXPECT_EQ(out.kind, Kind::kEnded) << c.what;
      EXPECT_EQ(out.status, 1) << c.what;
      // Indexes 0 and 1 belong to the start of the section. The error stands at index 2 even for
      // the file with one full page out of two: the promised pages are all read before page 1 is
      // shown.
      ASSERT_GE(at.size(), 3u) << c.what;
      EXPECT_EQ(trimmed(at[2], 12), std::string(21, ' ') + "Error" + std::string(20, ' ') + " 62") << c.what;
      continue;
    }
    int shown_pages = 0;
    for (std::size_t i = 2; i < at.size() && at[i].text_at(1, 21, 9) != "QUESTION "; ++i) {
      EXPECT_EQ(at[i].text_at(1, 25, 22), " Test Two:  Section 1 ") << c.what;
      EXPECT_EQ(trimmed(at[i], 24), kIndent + "Hit any key to continue ... ...") << c.what;
      ++shown_pages;
    }
    EXPECT_EQ(shown_pages, c.pages) << c.what;
    EXPECT_EQ(run.h().screen().text_at(1, 21, 11), "QUESTION 1 ") << c.what;
  }
}

TEST(Directions, PageLayout) {
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}}));
  const std::string long_line = patterned(100);
  run.set_directions(9, "1\r\n" + long_line + "\r\n\r\n(B) marks the stored answer\r\n(C) does not\r\n" +
                            testutil::lines(4, "") + "last line\r\n");
  run.h().keys("aa").key(" ");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screens_at_keys().at(2);
  EXPECT_EQ(s.text_at(1, 25, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(s.cell(1, 25).bg, 11);
  // Line j on rows 2j + 2 and 2j + 3, 80 characters at most.
  EXPECT_EQ(trimmed(s, 4), shown(long_line, 1));
  EXPECT_EQ(trimmed(s, 5), shown(long_line, 2));
  EXPECT_EQ(trimmed(s, 6), "");
  EXPECT_EQ(trimmed(s, 8), kIndent + "(B) marks the stored answer");
  EXPECT_EQ(s.cell(8, 16).fg, 11);
  EXPECT_EQ(trimmed(s, 10), kIndent + "(C) does not");
  EXPECT_EQ(s.cell(10, 16).fg, 6);
  EXPECT_EQ(s.cell(4, 16).fg, 6);
  EXPECT_EQ(trimmed(s, 20), kIndent + "last line");
  for (int r : {2, 3, 7, 9, 11, 21, 22}) EXPECT_EQ(trimmed(s, r), "") << r;
  EXPECT_EQ(s.text_at(23, 1, 80), std::string(80, '\xC4'));
  EXPECT_EQ(trimmed(s, 24), kIndent + "Hit any key to continue ... ...");
  EXPECT_EQ(s.cell(24, 16).fg, 11);
}

TEST(Directions, EscDeclinedShowsThePromptAgainAndDoesNotCount) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(9, "1\r\n" + testutil::lines(9, "page"));
  // Esc is typed on the page and n declines, so the blank at index 4 must find the page again. Had
  // Esc turned this single page, index 4 would already be question 1.
  run.testing().h().key(kEsc).key("n").key(" ").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(trimmed(at.at(4), 24), kIndent + "Hit any key to continue ... ...");
  EXPECT_EQ(at.at(4).text_at(1, 25, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(at.at(5).text_at(1, 21, 11), "QUESTION 1 ");
}

TEST(Directions, ShownOncePerRunWithTheirEightCharacterNames) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(5, "1\r\n" + testutil::lines(9, "five"));
  run.set_directions(10, "1\r\n" + testutil::lines(9, "ten"));
  OpenLog log(run.path(""));
  // 16 twice (its pages once), then 36 (MESS6A10).
  run.testing().h().key("A").keys("16").key(" ").key("B").keys("16").key("C").keys("36").key(" ").key("D");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  // A is typed at index 2. The digits of 16 are at 3 and 4, its page at 5, B at 6, 16 again at 7
  // and 8, C at 9, the digits of 36 at 10 and 11, its page at 12.
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(trimmed(at.at(5), 4), kIndent + "five");
  EXPECT_EQ(at.at(9).text_at(1, 21, 12), "QUESTION 16 ") << "no pages on the second visit";
  EXPECT_EQ(trimmed(at.at(12), 4), kIndent + "ten");
  EXPECT_EQ(log.count("MESS6A5"), 1);
  EXPECT_EQ(log.count("MESS6A10"), 1);
}

TEST(BadTexts, LongLinesControlCharactersAndOtherBytes) {
  ExamRun run(testtwo::pair_6a());
  // These are 15 characters, so the lead fits on row 7. A hex escape takes in every hex digit
  // after it; here a bracket, a backslash or an exclamation mark ends each one, and a letter such
  // as a in that place would change the byte.
  const std::string lead = "T\tb\a e\x1b[2J \xE9\xFF\x80!";
  run.set_line(1, 1, lead);
  run.set_line(1, 2, "(A)" + std::string(5000, 'x'));
  run.set_line(1, 7, std::string(100000, 'h'));
  run.testing();
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screen();
  // Every byte stands in a cell of its own: nothing reaches the terminal
  // as a control sequence of its own.
  EXPECT_EQ(s.text_at(7, 16, static_cast<int>(lead.size())), lead);
  // The 5000-character choice shows its first 80 characters, on its rows
  // 8 and 9; choice B's rows stay its own.
  EXPECT_EQ(trimmed(s, 8), kIndent + "(A)" + std::string(37, 'x'));
  EXPECT_EQ(trimmed(s, 9), kIndent + std::string(40, 'x'));
  EXPECT_EQ(trimmed(s, 10), kIndent + "(B) choice of 1");
  EXPECT_EQ(trimmed(s, 13), "");
  EXPECT_EQ(trimmed(s, 14), kIndent + "(D) choice of 1");
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(trimmed(s, r), "") << r;
  EXPECT_EQ(trimmed(s, 25), " [F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview");
}

TEST(BadTexts, MissingOrShortFilesEndOnTheErrorScreenWithTheAnswersKept) {
  struct Case {
    const char* what;
    std::string content;  // of SAT6A1; empty: no such file
    int number;
  };
  const Case cases[] = {
      {"missing", "", 53},
      {"59 lines", testutil::lines(59, "short"), 62},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    // The missing file has to be removed, not written empty: an empty one is accepted and raises
    // no error.
    if (c.content.empty()) {
      std::filesystem::remove(run.group_path(1));
    } else {
      testutil::write_file(run.group_path(1), c.content);
    }
    run.testing();
    // The Enter after the fifth answer moves to question 6, the first that needs SAT6A1, so the
    // failure comes there. The blank after the loop answers the error screen's prompt.
    for (const char* letter : {"A", "B", "C", "D", "E"}) run.h().key(letter).key(kEnter);
    run.h().key(" ");
    const rt::Outcome out = run.run();
    EXPECT_EQ(out.kind, Kind::kEnded) << c.what;
    EXPECT_EQ(out.status, 1) << c.what;
    const rt::Screen& err = run.h().screens_at_keys().back();
    // The row is compared at full width: 21 + 5 + 20 + 1 + 2 = 49 columns are used and 31 blanks
    // fill it up to 80.
    EXPECT_EQ(err.row_text(12), std::string(21, ' ') + "Error" + std::string(20, ' ') + " " + std::to_string(c.number) +
                                    std::string(80 - 49, ' '))
        << c.what;
    EXPECT_EQ(err.text_at(23, 1, 80), std::string(80, '\xC4')) << c.what;
    EXPECT_EQ(trimmed(err, 24), kIndent + "Hit any key to continue ... ...") << c.what;
    EXPECT_EQ(trimmed(err, 1), "") << c.what;
    EXPECT_EQ(trimmed(run.h().screen(), 12), "") << "cleared before the end";
    // The answers given before the failure are not lost.
    std::vector<std::string> expected(80, "-");
    for (int q = 0; q < 5; ++q) expected[q] = std::string(1, static_cast<char>('A' + q));
    EXPECT_EQ(run.answers(), expected) << c.what;
  }
}

}  // namespace
