// How the 16 colours of the PC text screen are shown on a terminal: a pure
// choice from what the terminal offers, kept apart from curses so that it
// can be tested alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rt::term {

// The CGA palette, 0xRRGGBB: 6 is brown (AA5500), not the dark yellow many
// terminals show for their colour 3.
inline constexpr std::array<std::uint32_t, 16> kCgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

enum class ColourMode {
  kNone,      // no colour: bright text bold, coloured backgrounds inverse
  kBasic8,    // the 8 basic colours; bright text as bold
  kBasic16,   // the 8 basic colours and their bright forms
  kXterm256,  // the fixed colour cube and grey ramp of xterm's 256 colours
  kDirect,    // 24-bit colour values
};

// What the terminal and the user say.
struct ColourSupport {
  int colours = 0;          // terminfo "colors" (COLORS); 0 or less: none
  bool direct_rgb = false;  // terminfo "RGB": colour numbers are 0xRRGGBB
  // The NO_COLOR variable, if set. Set and not empty means no colour.
  std::optional<std::string_view> no_color;
};

ColourMode choose_colour_mode(const ColourSupport& support);

// How to draw one cell whose model colours are fg and bg (0-15).
struct Shade {
  int fg = -1;  // terminal colour number; -1 the terminal's default
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool blank = false;  // foreground equals background: draw a blank
  friend bool operator==(const Shade&, const Shade&) = default;
};

Shade shade_for(ColourMode mode, int fg, int bg);

// The entry of xterm's 256 colours (16-255, the entries every terminal
// agrees on) nearest to an RGB value.
int nearest_xterm256(std::uint32_t rgb);

}  // namespace rt::term
