#include "runtime/terminal_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "runtime/screen.h"

namespace {

using rt::Screen;
using rt::term::Capabilities;
using rt::term::ColourMode;
using rt::term::Writer;

// A terminal whose every string can be read in a test: "<r;c>" places the
// cursor (0-based), "{f3}" sets foreground 3, and so on. "~" goes back one
// column, as a backspace does.
Capabilities readable() {
  Capabilities c;
  c.cup = "<%p1%d;%p2%d>";
  c.hpa = "<c%p1%d>";
  c.vpa = "<r%p1%d>";
  c.cuf = "<+%p1%d>";
  c.cub = "<-%p1%d>";
  c.cuf1 = "<+>";
  c.cub1 = "~";
  c.cr = "<cr>";
  c.sgr0 = "{0}";
  c.op = "{op}";
  c.bold = "{b}";
  c.blink = "{k}";
  c.rev = "{r}";
  c.setaf = "{f%p1%d}";
  c.setab = "{g%p1%d}";
  c.civis = "{hide}";
  c.cnorm = "{show}";
  c.smcup = "{in}";
  c.rmcup = "{out}";
  c.clear = "{clear}";
  c.rmam = "{am-}";
  c.smam = "{am+}";
  c.bel = "{bel}";
  c.am = true;
  c.xenl = true;
  c.colours = 256;
  return c;
}

Writer writer(ColourMode mode = ColourMode::kBasic16, Capabilities caps = readable(), int cols = 80) {
  Writer w(std::move(caps), mode, false);
  w.set_size(25, cols);
  return w;
}

void put(Screen& s, int row, int col, const std::string& text, int fg = 7, int bg = 0) {
  s.color(fg, bg);
  s.locate(row, col);
  s.print(text);
}

// Rows 2 to 25 of a blank screen, each placed anew after the last column.
std::string blank_rows() {
  std::string out;
  for (int r = 1; r < 25; ++r) out += "<" + std::to_string(r) + ";0>" + std::string(80, ' ');
  return out;
}

TEST(TerminalWriter, TheFirstDrawTakesTheScreenAndDrawsEveryCell) {
  Writer w = writer();
  Screen s;
  EXPECT_EQ(w.draw(s), "{in}{0}{op}{clear}{hide}{f7}{g0}" + std::string(80, ' ') + blank_rows());
  EXPECT_EQ(w.draw(s), "") << "nothing changed";
  // A screen held by the program before: neither entered nor cleared, but
  // every cell drawn over.
  Writer next = writer();
  next.take_held_screen();
  EXPECT_EQ(next.draw(s), "{hide}<0;0>{0}{f7}{g0}" + std::string(80, ' ') + blank_rows());
}

TEST(TerminalWriter, UnchangedColoursAreNotSentAgain) {
  Writer w = writer();
  Screen s;
  put(s, 2, 68, "12:00:00", 11);
  w.draw(s);
  put(s, 2, 74, "01", 11);
  EXPECT_EQ(w.draw(s), "<1;74>{f14}1");
  put(s, 2, 74, "02", 11);
  EXPECT_EQ(w.draw(s), "~2");
  // A run of changed cells costs one move; the colours that change are the
  // only ones sent.
  put(s, 10, 5, "ABC", 11, 1);
  put(s, 10, 8, "D", 14, 1);
  EXPECT_EQ(w.draw(s), "<9;4>{g4}ABC{f11}D");
}

// The writer passes over rows it drew that have not changed since; a
// screen put in place from a copy, older or newer, still has every row that
// differs from the terminal drawn.
TEST(TerminalWriter, EveryRowThatDiffersIsDrawnWhateverScreenItComesFrom) {
  Writer w = writer();
  Screen s;
  w.draw(s);
  const Screen before = s;
  put(s, 3, 1, "AAA");
  EXPECT_EQ(w.draw(s), "<2;0>AAA");
  Screen copy = s;
  put(copy, 3, 1, "BB");             // the copy's own change of the same row
  EXPECT_EQ(w.draw(copy), "~~~BB");  // back over AAA
  EXPECT_EQ(w.draw(s), "~~AA") << "back to the screen the copy was taken from";
  EXPECT_EQ(w.draw(before), "~~   ") << "an older copy";
  EXPECT_EQ(w.draw(before), "");
  // Rows that scroll up all change; row 25 stays.
  put(s, 25, 1, "Z");
  w.draw(s);
  s.locate(24, 1);
  s.print("last", true);
  const std::string scrolled = w.draw(s);
  EXPECT_NE(scrolled.find("<1;0>AAA"), std::string::npos) << scrolled;
  EXPECT_NE(scrolled.find("<22;0>last"), std::string::npos) << scrolled;
  EXPECT_EQ(scrolled.find("<24;"), std::string::npos) << scrolled;
  // A terminal whose state is unknown gets every row again.
  w.forget();
  const std::string all = w.draw(s);
  EXPECT_NE(all.find("{clear}"), std::string::npos);
  EXPECT_NE(all.find("Z"), std::string::npos);
}

TEST(TerminalWriter, MovesAreTheShortestTheTerminalHas) {
  struct Case {
    const char* what;
    int row1, col1;  // changed by the first draw: the cursor stays after it
    int row2, col2;  // changed by the second
    const char* move;
  };
  const Case cases[] = {
      {"the next column", 3, 10, 3, 11, ""},      {"over one unchanged cell: drawn again", 3, 10, 3, 12, " "},
      {"ahead on the row", 3, 10, 3, 20, "<+9>"}, {"back by one", 3, 10, 3, 10, "~"},
      {"back by three", 3, 10, 3, 8, "~~~"},      {"back by five", 3, 20, 3, 16, "<-5>"},
      {"far back", 3, 60, 3, 5, "<c4>"},          {"the same column of another row", 3, 10, 8, 11, "<r7>"},
      {"elsewhere", 3, 10, 8, 30, "<7;29>"},
  };
  for (const Case& c : cases) {
    Writer w = writer();
    Screen s;
    w.draw(s);
    put(s, c.row1, c.col1, "a");
    w.draw(s);
    put(s, c.row2, c.col2, "b");
    EXPECT_EQ(w.draw(s), std::string(c.move) + "b") << c.what;
  }
}

TEST(TerminalWriter, AfterTheLastColumnTheCursorIsPlacedAgain) {
  // Where the cursor stands after the last column depends on the terminal:
  // it may wait for a wrap, or have wrapped.
  struct Case {
    int cols;
    const char* move;
  };
  for (Case c : {Case{80, "<0;78>"}, Case{100, "~~"}}) {
    Writer w = writer(ColourMode::kBasic16, readable(), c.cols);
    Screen s;
    w.draw(s);
    put(s, 1, 80, "a");
    w.draw(s);
    put(s, 1, 79, "b");
    EXPECT_EQ(w.draw(s), std::string(c.move) + "b") << c.cols << " columns";
  }
}

TEST(TerminalWriter, TheLastCellOfATerminalThatWrapsAtOnceDoesNotScrollIt) {
  Capabilities caps = readable();
  caps.xenl = false;
  Writer w = writer(ColourMode::kBasic16, caps);
  Screen s;
  w.draw(s);
  put(s, 25, 80, "x");
  EXPECT_EQ(w.draw(s), "<24;79>{am-}x{am+}");
  put(s, 24, 80, "y");
  EXPECT_EQ(w.draw(s), "<23;79>y");
  // Without a way to turn the wrap off, that cell is left alone.
  caps.rmam.clear();
  caps.smam.clear();
  Writer plain = writer(ColourMode::kBasic16, caps);
  const std::string all = plain.draw(s);
  EXPECT_EQ(all.substr(all.size() - 86), "y<24;0>" + std::string(79, ' ')) << all;
}

TEST(TerminalWriter, AttributesGoOffAllAtOnceAndTheColoursComeBack) {
  Writer w = writer(ColourMode::kBasic8);
  Screen s;
  w.draw(s);
  put(s, 1, 1, "a", 11);      // light cyan: bold cyan
  put(s, 1, 2, "b", 3);       // cyan
  put(s, 1, 3, "c", 3 + 16);  // blinking
  put(s, 1, 4, "d", 3);
  EXPECT_EQ(w.draw(s), "<0;0>{b}{f6}a{0}{f6}{g0}b{k}c{0}{f6}{g0}d");
}

TEST(TerminalWriter, EachColourModeSendsItsOwnColours) {
  struct Case {
    ColourMode mode;
    const char* brown_on_black;
    const char* yellow_on_blue;
  };
  const Case cases[] = {
      {ColourMode::kNone, "", "{r}"},
      {ColourMode::kBasic8, "{f3}{g0}", "{b}{f3}{g4}"},
      {ColourMode::kBasic16, "{f3}{g0}", "{f11}{g4}"},
      {ColourMode::kXterm256, "{f130}{g16}", "{f227}{g19}"},
      // The exact CGA values; black and blue one step of green off zero.
      {ColourMode::kDirect, "{f11162880}{g256}", "{f16777045}{g426}"},
  };
  for (const Case& c : cases) {
    Writer w = writer(c.mode);
    Screen s;
    w.draw(s);
    // Each from the terminal's default attributes.
    w.hand_over();
    put(s, 1, 1, "a", 6, 0);
    EXPECT_EQ(w.draw(s), std::string("<0;0>") + c.brown_on_black + "a") << static_cast<int>(c.mode);
    w.hand_over();
    put(s, 3, 1, "b", 14, 1);
    EXPECT_EQ(w.draw(s), std::string("<2;0>") + c.yellow_on_blue + "b") << static_cast<int>(c.mode);
  }
}

TEST(TerminalWriter, NoColourModeNeverSendsAColour) {
  Writer w = writer(ColourMode::kNone);
  Screen s;
  for (int fg = 0; fg < 32; ++fg)
    for (int bg = 0; bg < 16; ++bg) put(s, 1 + fg % 25, 1 + bg + 16 * (fg / 25), "x", fg, bg);
  const std::string out = w.draw(s) + w.hand_over() + w.leave();
  for (const char* colour : {"{f", "{g", "{op}"}) EXPECT_EQ(out.find(colour), std::string::npos) << colour;
}

TEST(TerminalWriter, NoTextEverSendsAControlByte) {
  Screen s;
  for (int c = 0; c < 256; ++c) put(s, 1 + c / 32, 1 + c % 32, std::string(1, static_cast<char>(c)));
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  const bool have_utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  for (bool unicode : {false, true}) {
    if (unicode && !have_utf8) continue;
    Writer w(readable(), ColourMode::kBasic16, unicode);
    w.set_size(25, 80);
    const std::string out = w.draw(s);
    std::string bad;
    for (unsigned char b : out)
      if (b < 0x20 || b == 0x7F || (!unicode && b >= 0x80)) bad += std::to_string(b) + " ";
    EXPECT_EQ(bad, "") << "unicode " << unicode;
    if (unicode) {
      EXPECT_NE(out.find("\u2592"), std::string::npos) << "the glyphs go out as UTF-8";
    }
  }
  std::setlocale(LC_CTYPE, locale.c_str());
}

TEST(TerminalWriter, TheCursorIsShownWhereTheScreenHasIt) {
  Writer w = writer();
  Screen s;
  w.draw(s);
  s.locate(20, 10, 1);
  EXPECT_EQ(w.draw(s), "<19;9>{show}");
  put(s, 5, 1, "a");
  s.locate(20, 11);
  EXPECT_EQ(w.draw(s), "<4;0>a<19;10>");
  s.locate(0, 0, 0);
  EXPECT_EQ(w.draw(s), "{hide}");
}

TEST(TerminalWriter, TheSizeMessageFitsTheWindow) {
  struct Case {
    int rows, cols;
    const char* lines;
  };
  const Case cases[] = {
      {20, 60,
       "<0;0>This program needs a terminal of at least 80 x 25.<1;0>This one is 60 x 20.<2;0>Please make the window "
       "larger."},
      {5, 20,
       "<0;0>This program needs a<1;0>terminal of at least<2;0>80 x 25.<3;0>This one is 20 x 5.<4;0>Please make the"},
      {1, 3, "<0;0>Thi"},
  };
  for (const Case& c : cases) {
    Writer w = writer();
    w.set_size(c.rows, c.cols);
    EXPECT_EQ(w.size_message(), std::string("{in}{0}{op}{clear}{hide}") + c.lines) << c.cols << " x " << c.rows;
  }
}

TEST(TerminalWriter, LeavingGivesTheTerminalBack) {
  Writer w = writer();
  EXPECT_EQ(w.leave(), "") << "a screen never taken";
  Screen s;
  put(s, 1, 1, "a", 14, 1);
  w.draw(s);
  EXPECT_EQ(w.hand_over(), "{0}{op}");
  EXPECT_TRUE(w.screen_taken());
  EXPECT_EQ(w.leave(), "<24;0>{out}{show}");
  EXPECT_FALSE(w.screen_taken());
  EXPECT_EQ(w.emergency_restore(), "{0}{op}{out}{show}");
  // Back from a suspend: taken again, cleared and drawn afresh.
  const std::string again = w.draw(s);
  EXPECT_EQ(again.rfind("{in}{0}{op}{clear}", 0), 0u) << again;
}

}  // namespace
