#include "common.h"

namespace menus {

namespace {

// The rule line and " Hit any key to continue ... ..." at row 24, column 12,
// then a wait for any key, which is dropped.
void press_any_key(rt::System& sys) {
  rt::rule_line(sys);
  sys.locate(24, 12);
  sys.print(" Hit any key to continue ... ...");
  sys.wait_key();
}

}  // namespace

rt::ErrorTrap error_trap(TrapStyle style) {
  return [style](rt::System& sys, const rt::Error& error) {
    sys.cls();
    sys.locate(12, error.number == rt::kDiskNotReady ? 26 : 12);
    if (error.number == rt::kDiskNotReady)
      sys.print("Disk Not Ready", style.disk_not_ready_line_end);
    else
      sys.print("Error" + rt::number_print(static_cast<float>(error.number)));
    if (error.number != rt::kDiskNotReady && style.explain) {
      int row = kExplainRow;
      for (const std::string& line : style.explain(sys, error)) {
        sys.locate(row++, kExplainColumn);
        // Cut at the screen's edge: the line must not run on into the next.
        sys.print(line.substr(0, rt::kCols - kExplainColumn));
      }
    }
    press_any_key(sys);
    if (style.normal_colour_after) sys.color(rt::kBrown, rt::kBlack);
    sys.cls();
    return error.number == rt::kDiskNotReady ? rt::TrapAction::kRetry : rt::TrapAction::kEnd;
  };
}

}  // namespace menus
