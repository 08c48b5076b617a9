#include "elements.h"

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

}  // namespace rt
