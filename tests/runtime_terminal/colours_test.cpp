#include <gtest/gtest.h>

#include "runtime/terminal_colours.h"

namespace {

using rt::term::ColourMode;
using rt::term::ColourSupport;
using rt::term::Shade;

TEST(ColourMode, FollowsTheTerminalAndNoColor) {
  struct Case {
    ColourSupport support;
    ColourMode mode;
  };
  const Case cases[] = {
      {{256, false, std::nullopt}, ColourMode::kXterm256},
      {{0x1000000, true, std::nullopt}, ColourMode::kDirect},
      // Many colours without the RGB flag are palette entries.
      {{0x1000000, false, std::nullopt}, ColourMode::kXterm256},
      {{88, false, std::nullopt}, ColourMode::kBasic16},
      {{16, false, std::nullopt}, ColourMode::kBasic16},
      {{8, false, std::nullopt}, ColourMode::kBasic8},
      {{2, false, std::nullopt}, ColourMode::kNone},
      {{-1, false, std::nullopt}, ColourMode::kNone},
      {{256, false, "1"}, ColourMode::kNone},
      {{0x1000000, true, "yes"}, ColourMode::kNone},
      // NO_COLOR set but empty does not count.
      {{256, false, ""}, ColourMode::kXterm256},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::term::choose_colour_mode(c.support), c.mode)
        << "colours " << c.support.colours << " rgb " << c.support.direct_rgb << " NO_COLOR "
        << (c.support.no_color ? std::string(*c.support.no_color) : "unset");
}

TEST(Xterm256, CgaColoursGetTheirNearestFixedEntries) {
  // The nearest entries of the colour cube (0, 95, 135, 175, 215, 255) and
  // the grey ramp; never 0-15, which each user's palette redefines.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int c = 0; c < 16; ++c) {
    Shade s = rt::term::shade_for(ColourMode::kXterm256, c, c);
    EXPECT_EQ(s.fg, expected[c]) << "colour " << c;
    EXPECT_EQ(s.bg, expected[c]) << "colour " << c;
    EXPECT_FALSE(s.bold || s.reverse || s.blank) << "colour " << c;
  }
  // Brown is brown (#af5f00), not the olive of the palette's colour 3.
  EXPECT_EQ(rt::term::nearest_xterm256(0xAA5500), 130);
}

TEST(Direct, CgaColoursAreSentExactly) {
  EXPECT_EQ(rt::term::shade_for(ColourMode::kDirect, 6, 11), (Shade{0xAA5500, 0x55FFFF}));
  EXPECT_EQ(rt::term::shade_for(ColourMode::kDirect, 15, 4), (Shade{0xFFFFFF, 0xAA0000}));
  // Values a direct-colour entry would read as palette indices get one
  // step of green.
  EXPECT_EQ(rt::term::shade_for(ColourMode::kDirect, 0, 1), (Shade{0x000100, 0x0001AA}));
}

TEST(BasicColours, MapThePcOrderToTheTerminals) {
  struct Case {
    ColourMode mode;
    int fg, bg;
    Shade shade;
  };
  const Case cases[] = {
      {ColourMode::kBasic16, 6, 0, {3, 0}},    // brown: the nearest is colour 3
      {ColourMode::kBasic16, 1, 4, {4, 1}},    // blue on red
      {ColourMode::kBasic16, 11, 0, {14, 0}},  // light cyan
      {ColourMode::kBasic16, 0, 11, {0, 14}},     {ColourMode::kBasic16, 12, 9, {9, 12}},  // light red on light blue
      {ColourMode::kBasic8, 11, 0, {6, 0, true}},                                          // bright by bold
      {ColourMode::kBasic8, 0, 11, {0, 6}},  // backgrounds lose brightness
      {ColourMode::kBasic8, 6, 0, {3, 0}},        {ColourMode::kBasic8, 14, 1, {3, 4, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::term::shade_for(c.mode, c.fg, c.bg), c.shade)
        << "mode " << static_cast<int>(c.mode) << " " << c.fg << " on " << c.bg;
}

TEST(NoColour, HighlightsStayVisible) {
  struct Case {
    int fg, bg;
    Shade shade;
  };
  const Case cases[] = {
      {6, 0, {-1, -1, false, false, false}},  // normal text: plain
      {11, 0, {-1, -1, true, false, false}},  // rules, prompts: bold
      {8, 0, {-1, -1, false, false, false}},  // dark grey, the dim colour: plain, not bold
      {0, 11, {-1, -1, false, true, false}},  // title bars: inverse
      {15, 1, {-1, -1, false, true, false}}, {0, 0, {-1, -1, false, false, true}},  // hidden text stays hidden
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::term::shade_for(ColourMode::kNone, c.fg, c.bg), c.shade) << c.fg << " on " << c.bg;
}

}  // namespace

namespace {

// Dark grey is the dim colour of a choice struck out: without colour it
// stays plain, so that it never reads as a highlight (bold).
TEST(NoColour, DarkGreyIsPlainNotBold) {
  EXPECT_EQ(rt::term::shade_for(ColourMode::kNone, 8, 0), (Shade{-1, -1, false, false, false}));
  EXPECT_EQ(rt::term::shade_for(ColourMode::kNone, 9, 0), (Shade{-1, -1, true, false, false})) << "light blue is bold";
}

}  // namespace
