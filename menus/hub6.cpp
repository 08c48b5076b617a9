#include <array>
#include <string>
#include <string_view>

#include "common.h"
#include "menus.h"

namespace menus {

namespace {

struct Pair {
  std::string_view code;
  int questions;
};
constexpr Pair kPairs[] = {{"6A", 80}, {"6B", 65}};

// The answers-exist scan of both answer files. One answer list serves both
// files in turn: a read fills entries 1 to N and leaves the rest as they
// were, so an empty "T6B" is scanned over what "T6A" left.
bool answers_exist(rt::System& sys) {
  std::array<std::string, 80> answers{};
  bool exist = false;
  for (const Pair& pair : kPairs) {
    std::string name = "T" + std::string(pair.code);
    sys.open(1, name, rt::FileMode::kInput);
    if (!sys.at_end(1))
      for (int i = 0; i < pair.questions; ++i) answers[i] = sys.read_field(1);
    sys.close(1);
    for (int i = 0; i < pair.questions && !exist; ++i)
      if (answers[i] != "-") exist = true;
  }
  return exist;
}

void draw_menu(rt::System& sys, bool exist) {
  sys.color(6, 0);
  sys.cls();
  sys.locate(2, 28);
  sys.color(0, 11);
  sys.print(" Main Menu ", true);
  sys.color(6, 0);
  sys.locate(5, 28);
  sys.print("Test Two", true);
  sys.locate(8, 28);
  sys.print("[A]   Sections 1 & 2", true);
  sys.locate(10, 28);
  sys.print("[B]   Sections 4 & 5", true);
  if (exist) {
    sys.locate(12, 28);
    sys.print("[C]   Score Analysis", true);
    sys.locate(14, 28);
    sys.print("[Esc] Quit", true);
  } else {
    sys.locate(12, 28);
    sys.print("[Esc] Quit", true);
  }
}

}  // namespace

void hub6(rt::System& sys) {
  sys.set_error_trap(error_trap({.disk_not_ready_line_end = true, .normal_colour_after = true}));
  bool exist = answers_exist(sys);
  draw_menu(sys, exist);
  for (;;) {
    std::string k = sys.wait_key();
    if (k == "A" || k == "a") {
      one_moment(sys);
      sys.start_program("EXAM6A");
    }
    if (k == "B" || k == "b") {
      one_moment(sys);
      sys.start_program("EXAM6B");
    }
    if (exist && (k == "C" || k == "c")) {
      one_moment(sys);
      sys.start_program("REVIEW6");
    }
    if (k == "\x1b") {
      sys.cls();
      sys.end_program(0);
    }
    error_tone(sys);
  }
}

}  // namespace menus
