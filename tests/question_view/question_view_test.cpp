// The question screen's drawing, headless: each piece drawn over a screen
// filled with dots in white on blue, so that every cell it changes, and
// only those, shows in its colours.
#include "testtwo/question_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/headless.h"

namespace {

namespace view = testtwo::view;

// The normal foreground: drawn sets it on black before the piece is drawn, and the cells a piece
// blanks are expected in it.
constexpr int kNormal = rt::kBrown;
constexpr int kCyan = rt::kLightCyan;
constexpr int kRed = rt::kLightRed;
constexpr int kBlack = rt::kBlack;

// The screen after draw, drawn over dots with the normal colours set.
rt::Screen drawn(const std::function<void(rt::System&)>& draw) {
  // The screen is handed out through out, because the program runs inside h.run and its screen is
  // copied there.
  rt::Headless h;
  rt::Screen out;
  h.run([&](rt::System& sys) {
    sys.color(rt::kWhite, rt::kBlue);
    for (int r = 1; r <= rt::kRows; ++r) {
      sys.locate(r, 1);
      sys.print(std::string(rt::kCols, '.'));
    }
    // Set only after the dots are down: they stay white on blue, so even a blank written by the
    // piece differs from them in colour.
    sys.color(kNormal, kBlack);
    draw(sys);
    // Copied inside the program, right after the piece, so that its cursor and current colours are
    // those the piece left.
    out = sys.screen();
  });
  return out;
}

// n characters, piece k (from 1) all of letter first + k - 1.
std::string pieces(std::size_t n, char first = 'a') {
  // Forty is the width of a text row. With n = 100 the result is 40 a's, 40 b's and 20 c's, so a
  // piece on the wrong row or cut at the wrong place shows in the text.
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(first + i / 40));
  return s;
}

// Columns from..to of row: text and, on every cell, the colours.
void expect_cells(const rt::Screen& s, int row, int from, const std::string& text, int fg, int bg,
                  const std::string& what) {
  EXPECT_EQ(s.text_at(row, from, static_cast<int>(text.size())), text) << what << ", row " << row;
  // An empty text checks no cell. Callers rely on this for empty pieces and for blanks of no
  // width.
  for (int c = from; c < from + static_cast<int>(text.size()); ++c) {
    EXPECT_EQ(s.cell(row, c).fg, fg) << what << ", row " << row << " column " << c;
    EXPECT_EQ(s.cell(row, c).bg, bg) << what << ", row " << row << " column " << c;
  }
}

// Both ends are included. from may be at most to + 1, which checks nothing; anything greater would
// turn the negative length into a huge size.
void expect_untouched(const rt::Screen& s, int row, int from, int to, const std::string& what) {
  expect_cells(s, row, from, std::string(static_cast<std::size_t>(to - from + 1), '.'), rt::kWhite, rt::kBlue, what);
}

// A row of a panel or the lead: 15 blanks, the piece in colour, the rest of
// 56 columns blank, and beyond them the row as it was.
void expect_cleared_row(const rt::Screen& s, int row, const std::string& piece, int fg, const std::string& what) {
  expect_cells(s, row, 1, std::string(15, ' '), kNormal, kBlack, what + ", indent");
  expect_cells(s, row, 16, piece, fg, kBlack, what + ", piece");
  // The blanks run from the end of the piece to column 56. "why not D" has 9 characters, so they
  // start at column 25 and number 32; a full piece of 40 leaves column 56 alone. A piece longer
  // than 41 would make the count negative.
  const int after = 16 + static_cast<int>(piece.size());
  expect_cells(s, row, after, std::string(static_cast<std::size_t>(57 - after), ' '), kNormal, kBlack,
               what + ", cleared");
  expect_untouched(s, row, 57, 80, what + ", beyond");
}

struct LeadCase {
  std::size_t length;
  int first_row;  // of the rows the lead fills, up to row 7; 8 for none
};

TEST(QuestionViewLead, BottomAlignedSoThatItEndsAboveChoiceA) {
  // A lead of 41 needs two rows and starts on row 6; one of 120 needs three and starts on row 5.
  // Five rows are the most: 240 starts on row 3 just as 200 does, and its sixth piece is expected
  // nowhere.
  const LeadCase cases[] = {{0, 8}, {1, 7}, {40, 7}, {41, 6}, {120, 5}, {200, 3}, {240, 3}};
  for (const LeadCase& c : cases) {
    const std::string what = "a lead of " + std::to_string(c.length);
    const std::string lead = pieces(c.length);
    const rt::Screen s = drawn([&](rt::System& sys) { view::lead_block(sys, view::kLeadBase, lead); });
    for (int row = 1; row < c.first_row; ++row) expect_untouched(s, row, 1, 80, what);
    // row walks down the screen while r counts the pieces. For 41 characters, row 6 holds the
    // forty a's and row 7 the single b. An empty lead starts at 8, so the loop is skipped and rows
    // 1 to 7 have already been checked as untouched.
    for (int row = c.first_row, r = 1; row <= 7; ++row, ++r) {
      const std::size_t start = 40 * static_cast<std::size_t>(r - 1);
      expect_cleared_row(s, row, lead.substr(start, 40), kCyan, what);
    }
    expect_untouched(s, 8, 1, 80, what);
  }
}

TEST(QuestionViewChoice, RunsToASecondRowOnlyPastFortyCharacters) {
  // Choice C's rows are 12 and 13; a line of exactly 40 gets the second row's
  // indent and nothing more.
  struct Case {
    std::size_t length;
    std::string second_row;  // what columns 16-20 of row 13 show
  };
  // The lengths stand on both sides of the edge. At 40 the second row is begun but has no text, so
  // its columns 16-20 still show dots; at 45 they show the five b's left over.
  const Case cases[] = {{39, "....."}, {40, "....."}, {45, "bbbbb"}};
  for (const Case& c : cases) {
    const std::string what = "a choice of " + std::to_string(c.length);
    const std::string line = pieces(c.length);
    const rt::Screen s = drawn([&](rt::System& sys) { view::choice(sys, 3, line, kRed); });
    EXPECT_EQ(view::choice_row(3), 12);
    expect_untouched(s, 11, 1, 80, what);
    expect_cells(s, 12, 1, std::string(15, ' '), kNormal, kBlack, what + ", indent");
    expect_cells(s, 12, 16, line.substr(0, 40), kRed, kBlack, what);
    // A choice does not blank the space after its text, unlike a lead or panel row: the dots go on
    // from column 55 for 39 characters and from column 56 for 40 or more.
    expect_untouched(s, 12, 16 + static_cast<int>(std::min<std::size_t>(c.length, 40)), 80, what);
    if (c.length < 40) {
      expect_untouched(s, 13, 1, 80, what);
    } else {
      expect_cells(s, 13, 1, std::string(15, ' '), kNormal, kBlack, what + ", second indent");
      EXPECT_EQ(s.text_at(13, 16, 5), c.second_row) << what;
      // The second row's text ends where the dots resume: column 16 for a line of 40, column 21
      // for one of 45.
      expect_untouched(s, 13, 16 + static_cast<int>(c.length - 40), 80, what);
    }
    expect_untouched(s, 14, 1, 80, what);
    EXPECT_EQ(s.fg(), kNormal) << what;
  }
}

// A choice struck out (the test module): dim, with its mark on the first
// row only, a line of two rows included.
TEST(QuestionViewChoice, StruckOutDimWithItsMarkBeforeTheLetter) {
  // The letter counts towards the row width. These 54 characters split into "(D) " with 36 a's on
  // row 14, then 4 a's and 10 b's on row 15.
  const std::string line = "(D) " + pieces(50);
  const rt::Screen s = drawn([&](rt::System& sys) { view::choice(sys, 4, line, view::kDim, &view::kStruck); });
  expect_cells(s, 14, 1, std::string(13, ' '), kNormal, kBlack, "indent before the mark");
  // The mark takes the last two columns of the 15-column indent, in the normal colours, so the
  // choice's text still starts at column 16.
  expect_cells(s, 14, 14, "x ", kNormal, kBlack, "the mark");
  expect_cells(s, 14, 16, line.substr(0, 40), rt::kDarkGray, kBlack, "the first row");
  expect_cells(s, 15, 1, std::string(15, ' '), kNormal, kBlack, "second indent: no mark");
  expect_cells(s, 15, 16, line.substr(40), rt::kDarkGray, kBlack, "the second row");
  EXPECT_EQ(s.fg(), kNormal);
}

TEST(QuestionViewChoice, NeverMoreThanItsTwoRows) {
  // A line that fills both rows or runs past them is cut at their end:
  // choice A never reaches choice B's row, choice E never the pass line.
  struct Case {
    int c;
    std::size_t length;
  };
  // 80 fills both rows exactly and 81 is the first length to run over. Choice E comes first
  // because the pass line is right below it; A and D have another choice below.
  const Case cases[] = {{5, 80}, {5, 81}, {5, 120}, {5, 240}, {1, 80}, {1, 121}, {4, 240}};
  for (const Case& c : cases) {
    const std::string what =
        "choice " + std::string(1, static_cast<char>('A' + c.c - 1)) + " of " + std::to_string(c.length);
    const std::string line = pieces(c.length);
    const int row = view::choice_row(c.c);
    const rt::Screen s = drawn([&](rt::System& sys) { view::choice(sys, c.c, line, kRed); });
    expect_untouched(s, row - 1, 1, 80, what + ", above");
    for (int r = 0; r < view::kChoiceRows; ++r) {
      expect_cells(s, row + r, 1, std::string(15, ' '), kNormal, kBlack, what + ", indent");
      // Only the a's and b's may appear. The pieces after them would need a third row, which the
      // check after this loop expects untouched.
      expect_cells(s, row + r, 16, line.substr(40 * static_cast<std::size_t>(r), 40), kRed, kBlack, what);
      expect_untouched(s, row + r, 56, 80, what + ", after the piece");
    }
    expect_untouched(s, row + view::kChoiceRows, 1, 80, what + ", the row below its two");
  }
  // Drawn after the pass line, as when the student's letter is lit again.
  const std::string long_e = pieces(240);
  // The order matters: the pass line and its mark are there first, so a choice running past its
  // rows would overwrite them and fail the checks below.
  const rt::Screen s = drawn([&](rt::System& sys) {
    view::pass_line(sys, kNormal);
    view::mark(sys, view::kPassRow, {.word = "YOUR ANSWER", .col = 4, .fg = kRed, .bg = kBlack});
    view::choice(sys, 5, long_e, kCyan);
  });
  // Choice E starts on row 16 and 16 + 2 is 18, the pass line's row, with no spare row between
  // them.
  EXPECT_EQ(view::choice_row(5) + view::kChoiceRows, view::kPassRow);
  expect_cells(s, view::kPassRow, 4, "YOUR ANSWER", kRed, kBlack, "the pass line's mark");
  expect_cells(s, view::kPassRow, 16, "(P) Pass", kNormal, kBlack, "the pass line");
  expect_untouched(s, view::kPassRow, 24, 80, "after the pass line");
}

TEST(QuestionViewChoice, PassLineMarksAndTheLetterInPlaceInTheirColours) {
  // The two marks start at different columns but both end at column 14: 11 characters from column
  // 4, 9 from column 6. Column 15 stays free before the letter.
  const view::Mark yours{.word = "YOUR ANSWER", .col = 4, .fg = kRed, .bg = kBlack};
  const view::Mark key{.word = " CORRECT ", .col = 6, .fg = kBlack, .bg = kCyan};
  const rt::Screen s = drawn([&](rt::System& sys) {
    view::pass_line(sys, kCyan);
    view::mark(sys, view::kPassRow, yours);
    view::mark(sys, view::choice_row(2), key);
    // Recolours the three cells of "(B)" alone. The dots expected from column 19 on show that a
    // choice's text would survive it.
    view::choice_letter(sys, 2, kCyan);
  });
  expect_cells(s, 18, 4, "YOUR ANSWER", kRed, kBlack, "the pass line's mark");
  expect_cells(s, 18, 16, "(P) Pass", kCyan, kBlack, "the pass line");
  expect_untouched(s, 18, 24, 80, "after the pass line");
  expect_untouched(s, 10, 1, 5, "before the key's mark");
  expect_cells(s, 10, 6, " CORRECT ", kBlack, kCyan, "the key's mark");
  expect_untouched(s, 10, 15, 15, "between mark and letter");
  expect_cells(s, 10, 16, "(B)", kCyan, kBlack, "the letter in place");
  expect_untouched(s, 10, 19, 80, "after the letter");
}

TEST(QuestionViewPanel, LabelWithTheLetterInTheInverseBox) {
  struct Case {
    view::LabelEnd end;
    int untouched_from;  // the first column of row 16 the label leaves
  };
  // The label ends with its colon in column 34. As text it leaves column 35 onwards alone;
  // blanked, it also clears the 40 columns from 35 to 74.
  for (const Case& c : {Case{view::LabelEnd::kText, 35}, Case{view::LabelEnd::kBlanked, 75}}) {
    const std::string what = c.end == view::LabelEnd::kText ? "label as text" : "label blanked after";
    const std::string text = pieces(240);
    const rt::Screen s = drawn([&](rt::System& sys) { view::correct_answer_panel(sys, "B", text, c.end); });
    expect_cells(s, 16, 16, "CORRECT ANSWER ", kNormal, kBlack, what);
    expect_cells(s, 16, 31, " B ", kBlack, kCyan, what + ", box");
    expect_cells(s, 16, 34, ":", kNormal, kBlack, what);
    // For the label as text the width is 35 - 35 = 0, so this checks nothing and the next line
    // takes over from column 35.
    expect_cells(s, 16, 35, std::string(static_cast<std::size_t>(c.untouched_from - 35), ' '), kNormal, kBlack,
                 what + ", blanks");
    expect_untouched(s, 16, c.untouched_from, 80, what);
    for (int r = 1; r <= 6; ++r)
      expect_cleared_row(s, 16 + r, text.substr(40 * static_cast<std::size_t>(r - 1), 40), kCyan, what);
    expect_untouched(s, 23, 1, 80, what);
  }
}

TEST(QuestionViewPanel, ExplanationAndHintLabelsAndTheirRows) {
  // Both panels go on one screen to show that they fit together: the explanation takes rows 9 to
  // 15, the hint rows 16 to 22.
  const rt::Screen s = drawn([&](rt::System& sys) {
    view::explanation_panel(sys, "D", "why not D");
    view::hint_panel(sys, "a hint");
  });
  expect_cells(s, 9, 16, "EXPLANATION OF INCORRECT ANSWER ", kNormal, kBlack, "explanation");
  expect_cells(s, 9, 48, " D ", kBlack, kCyan, "explanation box");
  expect_cells(s, 9, 51, ":", kNormal, kBlack, "explanation");
  expect_cleared_row(s, 10, "why not D", kCyan, "explanation");
  // A short text still clears all six rows of its panel, so nothing of a longer text drawn there
  // before can remain.
  for (int row = 11; row <= 15; ++row) expect_cleared_row(s, row, "", kCyan, "explanation");
  expect_cells(s, 16, 16, "HINT:", kNormal, kBlack, "hint");
  expect_untouched(s, 16, 21, 80, "hint");
  expect_cleared_row(s, 17, "a hint", kCyan, "hint");
  for (int row = 18; row <= 22; ++row) expect_cleared_row(s, row, "", kCyan, "hint");
}

TEST(QuestionViewSolution, SecondPartStartsOnTheFirstPartsLastRowAndClearsIt) {
  // The empty second part shows that row 15 is cleared even when there is nothing to put in its
  // place.
  for (const std::size_t second_length : {std::size_t{240}, std::size_t{0}}) {
    const std::string what = "a second part of " + std::to_string(second_length);
    const std::string first = pieces(240, 'a');
    // Capitals tell the parts apart: on row 15 a leftover of the first part would be f's, where
    // A's or blanks are expected.
    const std::string second = pieces(second_length, 'A');
    const rt::Screen s =
        drawn([&](rt::System& sys) { view::solution_panel(sys, "C", first, second, view::LabelEnd::kText); });
    expect_cells(s, 9, 16, "CORRECT ANSWER ", kNormal, kBlack, what);
    expect_cells(s, 9, 31, " C ", kBlack, kCyan, what);
    expect_cells(s, 9, 34, " SOLUTION & STRATEGY:", kNormal, kBlack, what);
    expect_untouched(s, 9, 55, 80, what);
    // Five pieces only: the sixth would be on row 15, which the second part takes over.
    for (int r = 1; r <= 5; ++r)
      expect_cleared_row(s, 9 + r, first.substr(40 * static_cast<std::size_t>(r - 1), 40), kCyan, what);
    // Row 15: the first part's sixth piece gives way to the second's first.
    for (int r = 1; r <= 6; ++r) {
      const std::size_t start = 40 * static_cast<std::size_t>(r - 1);
      // The test on start is needed because substr throws when it starts past the end, as it would
      // at 40 for the empty second part.
      expect_cleared_row(s, 14 + r, start < second.size() ? second.substr(start, 40) : "", kCyan, what);
    }
    expect_untouched(s, 21, 1, 80, what);
  }
}

TEST(QuestionViewHeader, ClearsTheScreenAndNamesSectionAndQuestion) {
  // The header must come before the title, since it clears the whole screen and would wipe a title
  // already drawn.
  const rt::Screen s = drawn([&](rt::System& sys) {
    view::header(sys, testtwo::pair_6a(), 2, 55);
    view::title(sys, 14);
  });
  expect_cells(s, 1, 55, " Test Two:  Section 2 ", kBlack, kCyan, "header");
  expect_cells(s, 1, 21, "QUESTION 14 ", kNormal, kBlack, "title");
  // The screen was full of dots, so blank rows here can only come from the clearing.
  for (int row = 2; row <= rt::kRows; ++row) EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(QuestionViewDirections, ALineInItsTwoRows) {
  // 100 characters are more than the two rows hold: the a's and b's are shown, and the 20 c's must
  // not reach row 10.
  const std::string line = pieces(100);
  const rt::Screen s = drawn([&](rt::System& sys) { view::directions_line(sys, 3, line, kCyan); });
  expect_untouched(s, 7, 1, 80, "above");
  expect_cells(s, 8, 16, line.substr(0, 40), kCyan, kBlack, "first row");
  expect_cells(s, 9, 16, line.substr(40, 40), kCyan, kBlack, "second row");
  expect_untouched(s, 10, 1, 80, "below");
}

// Whatever a piece draws, the normal colours follow, so that the next piece
// of a screen starts from them.
TEST(QuestionViewColours, EveryPieceLeavesTheNormalColours) {
  const std::function<void(rt::System&)> draws[] = {
      [](rt::System& sys) { view::header(sys, testtwo::pair_6b(), 4, 25); },
      [](rt::System& sys) { view::title(sys, 1); },
      [](rt::System& sys) { view::lead_block(sys, view::kLeadBase, "lead"); },
      [](rt::System& sys) { view::choice(sys, 1, "(A) one", kCyan); },
      [](rt::System& sys) { view::pass_line(sys, kRed); },
      [](rt::System& sys) { view::mark(sys, 8, {.word = "M", .col = 4, .fg = kBlack, .bg = kCyan}); },
      [](rt::System& sys) { view::choice_letter(sys, 5, kRed); },
      [](rt::System& sys) { view::label(sys, 9, "W ", "A", ":"); },
      [](rt::System& sys) { view::explanation_panel(sys, "A", "x"); },
      [](rt::System& sys) { view::correct_answer_panel(sys, "A", "x", view::LabelEnd::kBlanked); },
      [](rt::System& sys) { view::hint_panel(sys, "x"); },
      [](rt::System& sys) { view::solution_panel(sys, "A", "x", "y", view::LabelEnd::kText); },
      [](rt::System& sys) { view::directions_line(sys, 1, "x", kCyan); },
  };
  int i = 0;
  // Each piece gets a screen of its own, so one that leaves wrong colours cannot affect the next.
  // The index in the message, counted from 0, tells which entry failed.
  for (const auto& draw : draws) {
    const rt::Screen s = drawn(draw);
    EXPECT_EQ(s.fg(), kNormal) << "draw " << i;
    EXPECT_EQ(s.bg(), kBlack) << "draw " << i;
    ++i;
  }
}

}  // namespace
