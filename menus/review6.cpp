#include <optional>
#include <string_view>

#include "common.h"
#include "menus.h"

namespace menus {

namespace {

// Each key names the program it starts.
constexpr rt::KeyBinding<std::string_view> kKeys[] = {{"A", "REVIEW61"}, {"B", "REVIEW62"}, {rt::key::kEscKey, "HUB6"}};

}  // namespace

// No error trap here: a program that cannot be started ends this one with
// the platform's report.
void review6(rt::System& sys) {
  sys.color(rt::kBrown, rt::kBlack);
  sys.cls();
  sys.locate(1, 28);
  sys.color(rt::kBlack, rt::kLightCyan);
  sys.print(" Score Analysis: Test Two ", true);
  sys.color(rt::kBrown, rt::kBlack);
  sys.locate(5, 28);
  sys.print("[A]   Verbal sections", true);
  sys.locate(7, 28);
  sys.print("[B]   Math sections", true);
  sys.locate(9, 28);
  sys.print("[Esc] Quit to main menu", true);
  for (;;) {
    if (const std::optional<std::string_view> next = rt::action_for(kKeys, sys.wait_key())) {
      sys.color(rt::kBrown, rt::kBlack);
      one_moment(sys);
      sys.start_program(*next);
    }
    error_tone(sys);
  }
}

}  // namespace menus
