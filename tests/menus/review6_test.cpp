/*
 * Runs the score analysis menu without a terminal and checks its layout, the program each key
 * starts, and how it takes other keys and a failed start. Keys are queued before the run; outcome,
 * screen and sounds are read after it.
 */
#include <gtest/gtest.h>

#include "menus/menus.h"
#include "runtime/headless.h"

namespace {

using Kind = rt::Outcome::Kind;

TEST(Review6, MenuLayout) {
  rt::Headless h;
  h.run(menus::review6);
  const rt::Screen& s = h.screen();
  EXPECT_EQ(s.text_at(1, 28, 26), " Score Analysis: Test Two ");
  EXPECT_EQ(s.cell(1, 28).bg, 11);
  EXPECT_EQ(s.cell(1, 53).fg, 0);
  EXPECT_EQ(s.text_at(5, 28, 21), "[A]   Verbal sections");
  EXPECT_EQ(s.text_at(7, 28, 19), "[B]   Math sections");
  EXPECT_EQ(s.text_at(9, 28, 23), "[Esc] Quit to main menu");
  EXPECT_EQ(s.cell(9, 28).fg, 6);
  EXPECT_EQ(s.row_text(23), std::string(80, ' '));
}

TEST(Review6, Keys) {
  struct Case {
    std::string key;
    const char* started;
  };
  const Case cases[] = {{"A", "REVIEW61"}, {"a", "REVIEW61"}, {"B", "REVIEW62"}, {"b", "REVIEW62"}, {"\x1b", "HUB6"}};
  for (const Case& c : cases) {
    rt::Headless h;
    h.key(c.key);
    auto out = h.run(menus::review6);
    EXPECT_EQ(out.kind, Kind::kStarted);
    EXPECT_EQ(out.started, c.started);
    EXPECT_EQ(h.screen().text_at(13, 26, 26), "One moment, please ... ...");
  }
}

TEST(Review6, OtherKeysGiveTheErrorTone) {
  rt::Headless h;
  h.key("\r").key(rt::key::kUpKey).key("c").key("1");
  auto out = h.run(menus::review6);
  EXPECT_EQ(out.kind, Kind::kIdle);
  EXPECT_EQ(h.sounds().size(), 4u);
  // The first key read saw the menu untouched, so equal dumps show that the four refused keys drew
  // nothing.
  EXPECT_EQ(h.screen().dump(), h.screens_at_keys()[0].dump());
}

TEST(Review6, AProgramThatCannotStartIsThePlatformsReport) {
  rt::Headless h;
  // REVIEW61 is not among the programs listed, so the start that "a" asks for fails and the error
  // names it.
  h.programs({"HUB6"}).key("a");
  auto out = h.run(menus::review6);
  EXPECT_EQ(out.kind, Kind::kFatal);
  EXPECT_EQ(out.error.number, 53);
  EXPECT_EQ(out.error.file, "REVIEW61");
}

}  // namespace
