// HUB6's progress screen: the attempts kept in HISTORY with their counts
// and scaled scores, a small chart of the scores over the attempts, paged
// with the up and down arrows.
#pragma once

#include <string>

#include "runtime/runtime.h"

namespace menus {

// Shows the progress screen until Esc, then puts the screen it was opened
// over back as it was, every cell, colour and the cursor. Returns empty
// then; when there is nothing to show (no attempt in the history) or the
// history cannot be read, shows nothing and returns the words for row 25
// of the screen below.
std::string progress(rt::System& sys);

}  // namespace menus
