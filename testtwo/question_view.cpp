/*
 * Draws the parts of the question screen on an rt::System and keeps no state of its own: what
 * carries over between calls is the screen itself. Longer text goes through piece(), which puts
 * one 40-character slice on a row behind the indent. A panel is a label row with the rows of
 * text_block() under it. Some functions blank a row first and others draw over what is there, so
 * the order of calls decides what stays visible.
 */
#include "testtwo/question_view.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "runtime/numbers.h"
#include "runtime/system.h"

namespace testtwo::view {

namespace {

void normal(rt::System& sys) { sys.color(kNormal, kBackground); }

// Columns a row clear blanks: the indent, a piece and one more.
constexpr int kClearedColumns = 56;

constexpr int kUpperPanel = 9;  // the panels' labels' rows; their text below
constexpr int kLowerPanel = 16;

constexpr std::string_view kCorrectWords = "CORRECT ANSWER ";

// With kBlanked the blanks wipe the rest of the label's row: a correct answer label has its colon
// in column 34, so they cover columns 35 to 74.
std::string tail(std::string_view text, LabelEnd end) {
  return std::string(text) + (end == LabelEnd::kBlanked ? std::string(kPieceWidth, ' ') : "");
}

// Piece r (from 1) of line at the cursor: the indent's blanks in the colours
// as they stand, then the piece (nothing past the line's end) in fg.
void piece(rt::System& sys, std::string_view line, int r, int fg) {
  sys.print(std::string(kIndent, ' '));
  sys.color(fg, kBackground);
  // Piece 3 starts at offset 80, so a line of 80 characters shows nothing there; the test also
  // keeps substr from throwing past the end.
  const std::size_t start = kPieceWidth * static_cast<std::size_t>(r - 1);
  if (start < line.size()) sys.print(line.substr(start, kPieceWidth));
  normal(sys);
}

// Blanks columns 1-56 of row, in the colours as they stand.
void row_clear(rt::System& sys, int row) {
  sys.locate(row, 1);
  sys.print(std::string(kClearedColumns, ' '), true);
}

}  // namespace

void header(rt::System& sys, const PairData& pair, int section, int col) {
  sys.cls();
  sys.locate(1, col);
  sys.color(kBackground, kHighlight);
  sys.print(" " + std::string(pair.test_name) + ": " + std::string(pair.section_word) +
            rt::number_print(static_cast<float>(section)));
  normal(sys);
}

void title(rt::System& sys, int number) {
  sys.locate(1, 21);
  normal(sys);
  sys.print("QUESTION" + rt::number_print(static_cast<float>(number)), true);
}

void text_block(rt::System& sys, int base, std::string_view line) {
  // Visits all six rows even for a short line, so that no row of a longer earlier text remains.
  for (int r = 1; r <= kPanelRows; ++r) {
    row_clear(sys, base + r);
    sys.locate(base + r, 1);
    piece(sys, line, r, kHighlight);
  }
}

void lead_block(rt::System& sys, int base, std::string_view line) {
  // From the last piece up: row base+5 holds the last piece shown.
  int k = 5;
  // A line of 90 characters has three pieces: r = 5 and 4 are skipped, then piece 3 goes to
  // base+5, piece 2 to base+4 and piece 1 to base+3. Rows above those are not cleared.
  for (int r = 5; r >= 1; --r) {
    if (line.size() > kPieceWidth * static_cast<std::size_t>(r - 1)) {
      row_clear(sys, base + k);
      sys.locate(base + k, 1);
      piece(sys, line, r, kHighlight);
      --k;
    }
  }
}

void choice(rt::System& sys, int c, std::string_view line, int fg, const Mark* mark) {
  const int pieces = std::min(static_cast<int>(line.size() / kPieceWidth) + 1, kChoiceRows);
  for (int r = 1; r <= pieces; ++r) {
    sys.locate(choice_row(c) + r - 1, 1);
    piece(sys, line, r, fg);
  }
  // Comes last because piece() prints blanks over the indent and would wipe the mark.
  if (mark) view::mark(sys, choice_row(c), *mark);
}

void pass_line(rt::System& sys, int fg) {
  sys.locate(kPassRow, kTextColumn);
  sys.color(fg, kBackground);
  sys.print(kPassText, true);
  normal(sys);
}

void mark(rt::System& sys, int row, const Mark& mark) {
  sys.locate(row, mark.col);
  sys.color(mark.fg, mark.bg);
  sys.print(mark.word);
  normal(sys);
}

void choice_letter(rt::System& sys, int c, int fg) {
  sys.locate(choice_row(c), kTextColumn);
  sys.color(fg, kBackground);
  sys.print(std::string("(") + static_cast<char>('A' + c - 1) + ")");
  normal(sys);
}

void label(rt::System& sys, int row, std::string_view words, std::string_view letter, std::string_view tail) {
  sys.locate(row, kTextColumn);
  normal(sys);
  sys.print(words);
  sys.color(kBackground, kHighlight);
  sys.print(" " + std::string(letter) + " ");
  normal(sys);
  sys.print(tail, true);
}

void explanation_panel(rt::System& sys, std::string_view letter, std::string_view text) {
  label(sys, kUpperPanel, "EXPLANATION OF INCORRECT ANSWER ", letter, ":");
  text_block(sys, kUpperPanel, text);
}

void correct_answer_panel(rt::System& sys, std::string_view letter, std::string_view text, LabelEnd end) {
  label(sys, kLowerPanel, kCorrectWords, letter, tail(":", end));
  text_block(sys, kLowerPanel, text);
}

void hint_panel(rt::System& sys, std::string_view text) {
  sys.locate(kLowerPanel, kTextColumn);
  normal(sys);
  sys.print("HINT:", true);
  text_block(sys, kLowerPanel, text);
}

void solution_panel(rt::System& sys, std::string_view letter, std::string_view first, std::string_view second,
                    LabelEnd end) {
  label(sys, kUpperPanel, kCorrectWords, letter, tail(" SOLUTION & STRATEGY:", end));
  // The second part overwrites a sixth piece, so at most 200 characters of first stay visible.
  text_block(sys, kUpperPanel, first);
  // Starts on the last row of the first part and clears it.
  text_block(sys, kUpperPanel + kPanelRows - 1, second);
}

void directions_line(rt::System& sys, int j, std::string_view line, int fg) {
  for (int r = 1; r <= 2; ++r) {
    sys.locate(2 * j + 1 + r, 1);
    piece(sys, line, r, fg);
  }
}

}  // namespace testtwo::view
