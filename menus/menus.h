// The title screen GREET6, the main menu HUB6 and the score-analysis menu
// REVIEW6. Each runs a whole program and ends by starting the next one or
// by ending the system.
#pragma once

#include "runtime/runtime.h"

namespace menus {

void greet6(rt::System& sys);
void hub6(rt::System& sys);
void review6(rt::System& sys);

}  // namespace menus
