#include "elements.h"

#include <algorithm>
#include <string>

#include "palette.h"

namespace rt {

void rule_line(System& sys) {
  sys.color(kLightCyan, kBlack);
  sys.locate(23, 1);
  sys.print(std::string(80, '\xC4'));
}

void one_moment_screen(System& sys, int row, int col) {
  sys.cls();
  sys.locate(row, col, 0);
  sys.print("One moment, please ... ...", true);
  // Drawn for the pause that follows (texts read, the next program
  // started): it is sent now, not at the next key wait.
  sys.present();
}

void restore_screen(System& sys, const Screen& saved) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = saved.cell(r, c);
      sys.locate(r, c);
      sys.color(cell.fg + (cell.blink ? kBlink : 0), cell.bg);
      sys.print(std::string(1, static_cast<char>(cell.ch)));
    }
  sys.color(saved.fg() + (saved.blink() ? kBlink : 0), saved.bg());
  sys.locate(saved.cursor_row(), std::min(saved.cursor_col(), kCols), saved.cursor_visible() ? 1 : 0);
}

}  // namespace rt
