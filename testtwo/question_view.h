// The question screen, drawn in one place for the test module and the score
// analysis's walk alike: the section header and title, the lead, the choice
// rows, the pass line, the text panels and their labels. Text lines show in
// pieces of 40 characters behind an indent of 15 blanks, drawn in the colours
// as they stand (the normal ones wherever the callers draw). The callers
// decide the colours and the marks; every function leaves the normal colours.
#pragma once

#include <string_view>

#include "runtime/palette.h"
#include "testtwo/pairs.h"

namespace rt {
class System;
}

namespace testtwo::view {

inline constexpr int kIndent = 15;      // blanks before a piece
inline constexpr int kPieceWidth = 40;  // characters of a piece
inline constexpr int kTextColumn = kIndent + 1;
inline constexpr int kPanelRows = 6;   // a text panel: up to 240 characters
inline constexpr int kLeadBase = 2;    // the lead's rows lie below this one
inline constexpr int kChoiceRows = 2;  // of a choice: E's end above the pass line
inline constexpr int kPassRow = 18;
inline constexpr std::string_view kPassText = "(P) Pass";

// The normal colours, and the foreground of a highlighted line.
inline constexpr int kNormal = rt::kBrown;
inline constexpr int kHighlight = rt::kLightCyan;
inline constexpr int kBackground = rt::kBlack;
// A choice struck out: still readable, but dim.
inline constexpr int kDim = rt::kDarkGray;

// A word drawn in the indent of a row, e.g. beside a choice.
struct Mark {
  std::string_view word;
  int col = 1;  // its first column, within the indent
  int fg = kNormal;
  int bg = kBackground;
};

// The mark of a choice struck out, just before its letter: a letter, so
// that it reads without colour too.
inline constexpr Mark kStruck{.word = "x", .col = 14};

// First row of choice c (1-5 for A-E): 8, 10, ... 16.
constexpr int choice_row(int c) { return 2 * c + 6; }
static_assert(choice_row(5) + kChoiceRows == kPassRow, "choice E's rows end just above the pass line");

// Clears the screen in the colours as they stand, then the section header
// " <test>: <section word> <n>" in inverse from column col of row 1.
void header(rt::System& sys, const PairData& pair, int section, int col);

// "QUESTION n" at row 1, column 21, to the row's end.
void title(rt::System& sys, int number);

// line in the six rows below base, each row's columns 1-56 cleared first,
// all highlighted.
void text_block(rt::System& sys, int base, std::string_view line);

// The lead line in rows base+1 to base+5, bottom-aligned so that it ends
// on row base+5 (just above choice A when base is kLeadBase); highlighted.
void lead_block(rt::System& sys, int base, std::string_view line);

// Choice c (1-5) from choice_row(c) in fg: one row per piece, with one
// more row (the indent only) for a line of exactly 40 characters; never
// more than its kChoiceRows, so that a longer line (80 characters fill
// both) is cut and never draws over the next choice or the pass line;
// then the mark, when given, in the indent of its first row.
void choice(rt::System& sys, int c, std::string_view line, int fg, const Mark* mark = nullptr);

// "(P) Pass" at kPassRow, column 16, in fg.
void pass_line(rt::System& sys, int fg);

// The mark's word at row, from its column, in its colours.
void mark(rt::System& sys, int row, const Mark& mark);

// Choice c's marker "(A)"-"(E)" at column 16 of its first row in fg: what
// stands for a choice that has no text.
void choice_letter(rt::System& sys, int c, int fg);

// A panel's label at column 16 of row: words, then letter in the inverse
// label box, then tail, and the cursor on to the next row.
void label(rt::System& sys, int row, std::string_view words, std::string_view letter, std::string_view tail);

// How a panel's label ends: as its text (the walk), or with 40 blanks after
// it (the tutoring screen).
enum class LabelEnd { kText, kBlanked };

// "EXPLANATION OF INCORRECT ANSWER", letter boxed, and text in rows 10-15.
void explanation_panel(rt::System& sys, std::string_view letter, std::string_view text);

// "CORRECT ANSWER", letter boxed, and text in rows 17-22.
void correct_answer_panel(rt::System& sys, std::string_view letter, std::string_view text, LabelEnd end);

// "HINT:" and text in rows 17-22.
void hint_panel(rt::System& sys, std::string_view text);

// "CORRECT ANSWER", letter boxed, "SOLUTION & STRATEGY:", then the solution
// in two parts: first in rows 10-15, then second in rows 15-20, starting on
// first's last row and clearing it.
void solution_panel(rt::System& sys, std::string_view letter, std::string_view first, std::string_view second,
                    LabelEnd end);

// Line j (from 1) of a directions page: its first two pieces in rows 2j+2
// and 2j+3, in fg.
void directions_line(rt::System& sys, int j, std::string_view line, int fg);

}  // namespace testtwo::view
