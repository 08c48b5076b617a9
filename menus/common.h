// What the three menu programs share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace menus {

// The error tone: a key without meaning.
using rt::error_tone;

// The menus' one-moment screen, shown before every program start.
inline void one_moment(rt::System& sys) { rt::one_moment_screen(sys, 13, 26); }

// The error trap of GREET6 and HUB6: "Disk Not Ready" and a retry for error
// 71, else "Error" with the number and the end of the program. The two
// programs differ only in small ways, given here.
struct TrapStyle {
  bool disk_not_ready_line_end;  // HUB6 ends the "Disk Not Ready" line
  bool normal_colour_after;      // HUB6 returns to brown on black after the prompt
  // Lines that say in plain words what went wrong, shown in the free rows
  // below "Error" (from row 14, column 12); none when empty.
  std::function<std::vector<std::string>(rt::System&, const rt::Error&)> explain = nullptr;
};
// The rows and the column where the explanation goes.
inline constexpr int kExplainRow = 14;
inline constexpr int kExplainColumn = 12;
rt::ErrorTrap error_trap(TrapStyle style);

}  // namespace menus
