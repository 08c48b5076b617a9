#include <string>

#include "common.h"
#include "menus.h"

namespace menus {

// No error trap here: a program that cannot be started ends this one with
// the platform's report.
void review6(rt::System& sys) {
  sys.color(6, 0);
  sys.cls();
  sys.locate(1, 28);
  sys.color(0, 11);
  sys.print(" Score Analysis: Test Two ", true);
  sys.color(6, 0);
  sys.locate(5, 28);
  sys.print("[A]   Verbal sections", true);
  sys.locate(7, 28);
  sys.print("[B]   Math sections", true);
  sys.locate(9, 28);
  sys.print("[Esc] Quit to main menu", true);
  for (;;) {
    std::string k = sys.wait_key();
    const char* next = nullptr;
    if (k == "A" || k == "a") next = "REVIEW61";
    if (k == "B" || k == "b") next = "REVIEW62";
    if (k == "\x1b") next = "HUB6";
    if (next) {
      sys.color(6, 0);
      one_moment(sys);
      sys.start_program(next);
    }
    error_tone(sys);
  }
}

}  // namespace menus
