/*
 * Shows the title screen and waits for a key that leads on to HUB6 or ends the program. The error
 * trap is set first, then the screen is drawn once, and the key loop runs without redrawing it.
 * The texts and the columns they are printed at depend on each other, so the lengths are checked
 * at build time.
 */
#include <optional>
#include <string_view>

#include "common.h"
#include "menus.h"

namespace menus {

namespace {

// The title is centred for 43 characters at column 19.
constexpr std::string_view kTitle = "TREVANIC SAT Practice Program  --  Test Two";
constexpr std::string_view kNotice1 = "The Test Two practice test for the SAT admission exams.";
constexpr std::string_view kNotice2 = "TREVANIC version 1.0";
constexpr std::string_view kLicence[] = {
    "This program is free software. It",
    "is yours to use, copy and change ",
    "under the MIT licence. It comes  ",
    "with no warranty of any kind.    ",
};
// Both colons in column 33; every name begins in column 35.
constexpr std::string_view kCredits[] = {
    "       Questions: Original writing of the TREVANIC team",
    "         Program: The TREVANIC developers",
    "                  Written in C++ for Linux terminals",
    "                  Test Two, our own practice test",
};
// A changed length stops the build, as the start columns below are fixed numbers: 55 characters
// from column 14 end in column 68.
static_assert(kTitle.size() == 43 && kNotice1.size() == 55 && kNotice2.size() == 20);
static_assert(kLicence[0].size() == 33 && kLicence[1].size() == 33 && kLicence[2].size() == 33 &&
              kLicence[3].size() == 33);
// Index 16 in a line printed from column 17 puts the colon in column 33.
static_assert(kCredits[0].find(':') == 16 && kCredits[1].find(':') == 16);

enum class Key { kQuit, kContinue };
constexpr rt::KeyBinding<Key> kKeys[] = {{rt::key::kEscKey, Key::kQuit}, {rt::key::kEnterKey, Key::kContinue}};

void draw_title_screen(rt::System& sys) {
  sys.cls();
  sys.color(rt::kLightCyan, rt::kBlack);
  sys.locate(4, 19);
  sys.print(kTitle, true);
  sys.color(rt::kBrown, rt::kBlack);
  sys.locate(8, 14);
  sys.print(kNotice1, true);
  sys.locate(10, 30);
  sys.print(kNotice2, true);
  for (int i = 0; i < 4; ++i) {
    sys.locate(12 + i, 23);
    sys.print(kLicence[i], true);
  }
  for (int i = 0; i < 4; ++i) {
    sys.locate(17 + i, 17);
    sys.print(kCredits[i], true);
  }
  rt::rule_line(sys);
  sys.locate(24, 23);
  sys.print("[Esc] Quit         [\x11\xC4\xD9] Continue");
}

}  // namespace

void greet6(rt::System& sys) {
  sys.set_error_trap(error_trap({.disk_not_ready_line_end = false, .normal_colour_after = false}));
  draw_title_screen(sys);
  for (;;) {
    // A key without a binding gives an empty optional, which equals neither value and so falls
    // through to the tone.
    const std::optional<Key> key = rt::action_for(kKeys, sys.wait_key());
    sys.color(rt::kBrown, rt::kBlack);
    if (key == Key::kQuit) {
      sys.cls();
      sys.end_program(0);
    }
    // The loop has no break: it is left only through end_program or start_program.
    if (key == Key::kContinue) {
      one_moment(sys);
      sys.start_program("HUB6");
    }
    error_tone(sys);
  }
}

}  // namespace menus
