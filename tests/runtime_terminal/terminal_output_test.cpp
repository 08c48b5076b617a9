#include "runtime/terminal_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What curses sends for one changed cell of the clock row: a move, the
// colours, the character, and the reset at the end of the update.
std::string update(const std::string& move, const std::string& ch) {
  return move + "\x1b[38;5;87m\x1b[48;5;16m" + ch + "\x1b[39;49m\x1b(B\x1b[m";
}

TEST(SgrCoalescer, SendsColoursOnlyWhenTheyChange) {
  rt::SgrCoalescer f;
  std::string first = f.filter(update("\x1b[2;75H", "6"), false);
  EXPECT_EQ(first, "\x1b[2;75H\x1b[0;38;5;87;48;5;16m\x1b(B6");
  // The next second: only the move and the digit.
  EXPECT_EQ(f.filter(update("\x1b[75G", "7"), false), "\x1b[75G7");
  EXPECT_EQ(f.filter(update("\x1b[2;38H", "\xc2\xab"), false), "\x1b[2;38H\xc2\xab");
}

TEST(SgrCoalescer, ErasingSeesTheColoursFirst) {
  rt::SgrCoalescer f;
  f.filter(update("\x1b[1;1H", "x"), false);
  // Reset, then clear: the clear must paint with the default background.
  EXPECT_EQ(f.filter("\x1b[39;49m\x1b[m\x1b[2J", false), "\x1b[0m\x1b[2J");
  // A newline may scroll: the same.
  f.filter("\x1b[48;5;16m", false);
  EXPECT_EQ(f.filter("\n", false), "\x1b[0;48;5;16m\n");
}

TEST(SgrCoalescer, TheEndLeavesTheTerminalAsCursesMeantIt) {
  rt::SgrCoalescer f;
  f.filter(update("\x1b[1;1H", "x"), false);
  // endwin(): the pending reset goes out.
  EXPECT_EQ(f.filter("\x1b[?1049l", true), "\x1b[?1049l\x1b[0m");
  rt::SgrCoalescer g;
  g.filter("\x1b[1;1H", false);
  EXPECT_EQ(g.filter("", true), "\x1b[0m\x1b(B") << "nothing assumed of a terminal never set";
}

TEST(SgrCoalescer, SequencesCutBetweenChunksAreJoined) {
  rt::SgrCoalescer f;
  std::string all = update("\x1b[2;75H", "6");
  std::string out;
  for (char c : all) out += f.filter(std::string(1, c), false);
  EXPECT_EQ(out, "\x1b[2;75H\x1b[0;38;5;87;48;5;16m\x1b(B6");
}

TEST(SgrCoalescer, AttributesAndTheirEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\x1b[1m\x1b[5mx", "\x1b[0;1;5m\x1b(Bx"},
      {"\x1b[1;7mx\x1b[27mx", "\x1b[0;1;7m\x1b(Bx\x1b[0;1mx"},
      {"\x1b[38:2::170:85:0mx", "\x1b[0;38:2::170:85:0m\x1b(Bx"},
      {"\x1b[38;2;170;85;0mx", "\x1b[0;38;2;170;85;0m\x1b(Bx"},
      {"\x1b[33;44mx\x1b[39mx", "\x1b[0;33;44m\x1b(Bx\x1b[0;44mx"},
      // Not modelled: passed on as it is.
      {"\x1b[1mx\x1b[53mx", "\x1b[0;1m\x1b(Bx\x1b[53mx"},
      // DEC graphics and back.
      {"\x1b(0q\x1b(Bx", "\x1b[0m\x1b(0q\x1b(Bx"},
      // Strings and other escapes pass through.
      {"\x1b]0;title\a\x1b=x", "\x1b]0;title\a\x1b[0m\x1b(B\x1b=x"},
  };
  for (const Case& c : cases) {
    rt::SgrCoalescer f;
    EXPECT_EQ(f.filter(c.in, false), c.out) << c.in;
  }
}

TEST(SgrCoalescer, AfterARestoreOfTheCursorNothingIsAssumed) {
  rt::SgrCoalescer f;
  f.filter("\x1b[1mx", false);
  EXPECT_EQ(f.filter("\x1b" "8\x1b[1mx", false), "\x1b" "8\x1b[0;1m\x1b(Bx");
}

}  // namespace
