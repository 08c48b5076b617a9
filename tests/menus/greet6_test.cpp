/*
 * Runs the title screen GREET6 on the headless runtime and checks its layout and what each key
 * leads to: Enter starts HUB6, Esc clears the screen and ends, and the other keys tried only sound
 * an error tone. A test queues its keys first, calls run, and then reads the outcome, the final
 * screen, the sounds and the screens captured at the keys. Rows and columns count from 1 on a
 * screen of 25 by 80. The last two tests make the start of HUB6 fail, once for good and once for a
 * single attempt.
 */
#include <gtest/gtest.h>

#include "menus/menus.h"
#include "runtime/headless.h"
#include "support/testutil.h"

namespace {

using Kind = rt::Outcome::Kind;

// Checks colours only, not characters, in columns col to col + len - 1: 19 and 43 cover columns 19
// to 61.
void expect_colours(const rt::Screen& s, int row, int col, int len, int fg, int bg) {
  for (int c = col; c < col + len; ++c) {
    EXPECT_EQ(s.cell(row, c).fg, fg) << "row " << row << " col " << c;
    EXPECT_EQ(s.cell(row, c).bg, bg) << "row " << row << " col " << c;
  }
}

TEST(Greet6, TitleScreenLayout) {
  rt::Headless h;
  auto out = h.run(menus::greet6);
  // With no key queued the run stops as idle, and the title screen is still up to be read.
  ASSERT_EQ(out.kind, Kind::kIdle);
  const rt::Screen& s = h.screen();
  EXPECT_EQ(s.text_at(4, 19, 8), "TREVANIC");
  expect_colours(s, 4, 19, 43, 11, 0);
  EXPECT_NE(s.cell(4, 61).ch, ' ') << "the title is 43 characters from column 19";
  EXPECT_EQ(s.cell(8, 13).ch, ' ');
  EXPECT_NE(s.cell(8, 14).ch, ' ');
  expect_colours(s, 8, 14, 55, 6, 0);
  EXPECT_NE(s.cell(10, 30).ch, ' ');
  for (int r = 12; r <= 15; ++r) EXPECT_NE(s.cell(r, 23).ch, ' ') << r;
  EXPECT_EQ(s.cell(17, 33).ch, ':');
  EXPECT_EQ(s.cell(18, 33).ch, ':');
  for (int r = 17; r <= 20; ++r) {
    EXPECT_NE(s.cell(r, 35).ch, ' ') << "names begin in column 35, row " << r;
    EXPECT_EQ(s.cell(r, 34).ch, ' ') << r;
  }
  EXPECT_EQ(s.row_text(23), std::string(80, '\xC4'));
  expect_colours(s, 23, 1, 80, 11, 0);
  // In code page 437 the three bytes draw the Enter key's arrow. The line is 33 characters long,
  // columns 23 to 55.
  EXPECT_EQ(s.text_at(24, 23, 33), "[Esc] Quit         [\x11\xC4\xD9] Continue");
  expect_colours(s, 24, 23, 33, 11, 0);
}

TEST(Greet6, EnterShowsOneMomentAndStartsHub6) {
  rt::Headless h;
  h.key("\r");
  auto out = h.run(menus::greet6);
  EXPECT_EQ(out.kind, Kind::kStarted);
  EXPECT_EQ(out.started, "HUB6");
  EXPECT_EQ(h.screen().text_at(13, 26, 26), "One moment, please ... ...");
  EXPECT_EQ(h.screen().cell(13, 26).fg, 6);
  EXPECT_FALSE(h.screen().cursor_visible());
}

TEST(Greet6, EscClearsAndEnds) {
  rt::Headless h;
  h.key("\x1b");
  auto out = h.run(menus::greet6);
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(out.status, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.screen().row_text(r), std::string(80, ' '));
}

TEST(Greet6, EveryOtherKeyGivesTheErrorToneAndChangesNothing) {
  // Extended keys are two bytes, a NUL and a code. The NUL is built with std::string(1, '\0')
  // because a literal would end at it.
  const std::string keys[] = {"a",
                              "Z",
                              "1",
                              " ",
                              "\t",
                              std::string(1, '\0') + "H",
                              rt::key::extended(rt::key::kF1),
                              rt::key::extended(0),
                              "\x7f",
                              std::string(1, '\x03')};
  for (const std::string& k : keys) {
    rt::Headless h;
    h.key(k);
    h.run(menus::greet6);
    // One captured screen means the key was read as a single key, even when it is two bytes long;
    // that screen is the one from before the key took effect.
    ASSERT_EQ(h.screens_at_keys().size(), 1u);
    EXPECT_EQ(h.screen().dump(), h.screens_at_keys()[0].dump());
    ASSERT_EQ(h.sounds().size(), 1u);
    EXPECT_EQ(h.sounds()[0].hz, 100);
    EXPECT_EQ(h.sounds()[0].ticks, 0.2);
  }
}

TEST(Greet6, MissingHub6EndsThroughTheErrorScreen) {
  rt::Headless h;
  // No program can be started here: Enter runs into the error screen, and "x" answers its prompt.
  // So screen 0 is the title and screen 1 the error.
  h.programs({}).key("\r").key("x");
  auto out = h.run(menus::greet6);
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(out.status, 1);
  ASSERT_EQ(h.screens_at_keys().size(), 2u);
  const rt::Screen& err = h.screens_at_keys()[1];
  EXPECT_EQ(err.text_at(12, 12, 10), "Error 53  ");
  EXPECT_EQ(err.text_at(24, 12, 32), " Hit any key to continue ... ...");
  EXPECT_EQ(err.cell(24, 12).fg, 11);
  EXPECT_EQ(err.row_text(23), std::string(80, '\xC4'));
}

TEST(Greet6, DiskNotReadyRetriesTheStart) {
  rt::Headless h;
  // Enter meets the failure, and the space answers the prompt and sets off the second attempt,
  // which succeeds.
  h.fail_start("HUB6", rt::kDiskNotReady).key("\r").key(" ");
  auto out = h.run(menus::greet6);
  EXPECT_EQ(out.kind, Kind::kStarted);
  EXPECT_EQ(out.started, "HUB6");
  const rt::Screen& err = h.screens_at_keys()[1];
  EXPECT_EQ(err.text_at(12, 26, 14), "Disk Not Ready");
  EXPECT_EQ(err.text_at(24, 12, 32), " Hit any key to continue ... ...");
}

}  // namespace
