#include "terminal_colours.h"

#include <limits>

namespace rt::term {

namespace {

// The PC's colour order (blue, green, cyan, red, ...) against the
// terminals' (red, green, yellow, blue, ...).
constexpr std::array<int, 8> kToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

std::uint32_t xterm256_rgb(int index) {
  if (index >= 232) {
    std::uint32_t v = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  int i = index - 16;
  auto level = [](int n) { return static_cast<std::uint32_t>(kCubeLevels[n]); };
  return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

long distance(std::uint32_t a, std::uint32_t b) {
  long d = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    long x = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
    d += x * x;
  }
  return d;
}

// Direct-colour terminfo entries send the numbers below 8 (some below 16
// or 256) as palette indices; one step of green keeps the colours that low
// (black, blue) out of that range without a visible change.
int direct_value(std::uint32_t rgb) { return static_cast<int>(rgb < 0x100 ? rgb | 0x100 : rgb); }

}  // namespace

ColourMode choose_colour_mode(const ColourSupport& s) {
  if (s.no_color && !s.no_color->empty()) return ColourMode::kNone;
  if (s.colours >= 0x1000000 && s.direct_rgb) return ColourMode::kDirect;
  if (s.colours >= 256) return ColourMode::kXterm256;
  if (s.colours >= 16) return ColourMode::kBasic16;
  if (s.colours >= 8) return ColourMode::kBasic8;
  return ColourMode::kNone;
}

int nearest_xterm256(std::uint32_t rgb) {
  int best = 16;
  long best_d = std::numeric_limits<long>::max();
  for (int i = 16; i < 256; ++i) {
    long d = distance(rgb, xterm256_rgb(i));
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

Shade shade_for(ColourMode mode, int fg, int bg) {
  fg &= 15;
  bg &= 15;
  Shade s;
  switch (mode) {
    case ColourMode::kNone:
      // What stands out on the PC stays visible: a coloured background
      // (title bars, highlighted answers) inverse, bright text bold. Dark
      // grey is the dim colour (a choice struck out): it stays plain.
      s.blank = fg == bg;
      s.reverse = bg != 0;
      s.bold = fg > 8 && !s.reverse;
      return s;
    case ColourMode::kBasic8:
      s.fg = kToAnsi[static_cast<std::size_t>(fg & 7)];
      s.bg = kToAnsi[static_cast<std::size_t>(bg & 7)];
      s.bold = fg >= 8;
      return s;
    case ColourMode::kBasic16:
      s.fg = kToAnsi[static_cast<std::size_t>(fg & 7)] + (fg & 8);
      s.bg = kToAnsi[static_cast<std::size_t>(bg & 7)] + (bg & 8);
      return s;
    case ColourMode::kXterm256:
      s.fg = nearest_xterm256(kCgaRgb[static_cast<std::size_t>(fg)]);
      s.bg = nearest_xterm256(kCgaRgb[static_cast<std::size_t>(bg)]);
      return s;
    case ColourMode::kDirect:
      s.fg = direct_value(kCgaRgb[static_cast<std::size_t>(fg)]);
      s.bg = direct_value(kCgaRgb[static_cast<std::size_t>(bg)]);
      return s;
  }
  return s;
}

}  // namespace rt::term
