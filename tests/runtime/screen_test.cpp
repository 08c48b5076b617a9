/*
 * Drives a screen of 25 rows and 80 columns held in memory and reads back its cells, cursor and
 * version. Printing writes at the cursor in the current colours and moves it on; rows and columns
 * count from 1. Rows 1 to 24 scroll, row 25 stays put. Each test starts with a new screen, so none
 * depends on another.
 */
#include "runtime/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Screen, PrintsAtTheCursorInTheCurrentColours) {
  rt::Screen s;
  s.color(11, 0);
  s.locate(5, 10);
  s.print("Hi");
  EXPECT_EQ(s.text_at(5, 10, 2), "Hi");
  EXPECT_EQ(s.cell(5, 10).fg, 11);
  EXPECT_EQ(s.cell(5, 10).bg, 0);
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_col(), 12);
}

TEST(Screen, ForegroundsFromSixteenBlink) {
  rt::Screen s;
  // 27 is 16 + 11: colour 11 with blinking. The later 6 is below 16, so blinking ends for the next
  // character only and the T keeps its own.
  s.color(27, 0);
  s.print("T");
  s.color(6);
  s.print("u");
  EXPECT_EQ(s.cell(1, 1).fg, 11);
  EXPECT_TRUE(s.cell(1, 1).blink);
  EXPECT_EQ(s.cell(1, 2).fg, 6);
  EXPECT_FALSE(s.cell(1, 2).blink);
  EXPECT_EQ(s.cell(1, 2).bg, 0) << "an omitted background keeps the current one";
}

TEST(Screen, ClearFillsWithTheCurrentBackgroundAndHomesTheCursor) {
  rt::Screen s;
  s.locate(10, 10);
  s.print("x");
  s.color(0, 11);
  s.clear();
  EXPECT_EQ(s.cell(10, 10).ch, ' ');
  EXPECT_EQ(s.cell(25, 80).bg, 11);
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(Screen, TextPastColumnEightyWrapsToTheNextRow) {
  rt::Screen s;
  s.locate(3, 75);
  // Columns 75 to 80 take six characters, abcdef, and the other four start row 4.
  s.print("abcdefghij");
  EXPECT_EQ(s.text_at(3, 75, 6), "abcdef");
  EXPECT_EQ(s.text_at(4, 1, 4), "ghij");
}

TEST(Screen, LineEndAfterAFullRowAddsNoBlankRow) {
  rt::Screen s;
  s.locate(5, 1);
  // The wrap after column 80 and the line end together move down one row, to 6; counted separately
  // they would leave row 6 blank.
  s.print(std::string(80, 'x'), true);
  s.print("next");
  EXPECT_EQ(s.text_at(6, 1, 4), "next");
}

TEST(Screen, FullRowTwentyFourWithoutLineEndDoesNotScroll) {
  rt::Screen s;
  s.locate(1, 1);
  s.print("top");
  s.locate(24, 1);
  // Filling the last scrolling row must not scroll by itself, or the top row would be lost.
  s.print(std::string(80, '-'));
  EXPECT_EQ(s.text_at(1, 1, 3), "top");
  EXPECT_EQ(s.row_text(24), std::string(80, '-'));
}

TEST(Screen, LineEndOnRowTwentyFourScrollsRowsOneToTwentyFour) {
  rt::Screen s;
  s.locate(1, 1);
  s.print("first");
  s.locate(2, 1);
  s.print("second");
  s.locate(25, 1);
  s.print("bottom");
  s.locate(24, 1);
  s.print("last", true);
  EXPECT_EQ(s.text_at(1, 1, 6), "second");
  EXPECT_EQ(s.text_at(23, 1, 4), "last");
  EXPECT_EQ(s.row_text(24), std::string(80, ' '));
  EXPECT_EQ(s.text_at(25, 1, 6), "bottom") << "row 25 lies outside the scrolling rows";
  EXPECT_EQ(s.cursor_row(), 24);
}

TEST(Screen, LocateKeepsOmittedCoordinatesAndSetsTheCursorFlag) {
  rt::Screen s;
  s.locate(7, 9, 1);
  EXPECT_TRUE(s.cursor_visible());
  // 0 leaves a coordinate as it was, and -1 leaves the cursor flag.
  s.locate(0, 30, -1);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 30);
  EXPECT_TRUE(s.cursor_visible());
  s.locate(12, 0, 0);
  EXPECT_EQ(s.cursor_col(), 30);
  EXPECT_FALSE(s.cursor_visible());
}

TEST(Screen, ControlBytesAreCellsLikeAnyOther) {
  rt::Screen s;
  s.print(std::string("\x1b[2J\r\n\x07", 7));
  EXPECT_EQ(s.cell(1, 1).ch, 0x1b);
  EXPECT_EQ(s.cell(1, 5).ch, '\r');
  EXPECT_EQ(s.cell(1, 7).ch, 0x07);
  EXPECT_EQ(s.cursor_row(), 1);
}

TEST(Screen, VersionChangesWithEveryDrawing) {
  rt::Screen s;
  auto v = s.version();
  s.color(3, 0);
  EXPECT_EQ(s.version(), v) << "a colour change alone draws nothing";
  s.print("a");
  EXPECT_NE(s.version(), v);
  v = s.version();
  s.locate(1, 1);
  // The same character in the same colours leaves the cell, and so the version, as it was.
  s.print("a");
  EXPECT_EQ(s.version(), v) << "drawing what is there changes nothing";
  s.locate(1, 1, 1);
  EXPECT_NE(s.version(), v) << "the cursor shows";
}

}  // namespace
