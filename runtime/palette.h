// The 16 colours of the text palette, by the numbers that Screen::color
// takes. A foreground of kBlink or more is that colour less kBlink,
// blinking.
#pragma once

namespace rt {

enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

inline constexpr int kBlink = 16;

}  // namespace rt
