// Screen elements that every program shares.
#pragma once

#include "system.h"

namespace rt {

// Colour 11 on 0, then 80 characters 196 at row 23, column 1, no line end;
// the colour stays 11 on 0 for the prompt that follows.
void rule_line(System& sys);
// Clears the screen, places the cursor at row, col and hides it, and prints
// "One moment, please ... ..." with a line end, and sends the screen.
void one_moment_screen(System& sys, int row, int col);

// Puts a screen saved before (a copy of sys.screen()) back as it was: each
// cell with its colours, then the current colours and the cursor. Drawn
// cell by cell through the console, so that the display learns of each
// change like of any other drawing.
void restore_screen(System& sys, const Screen& saved);

// The tone of a key without meaning in the menus and the score analysis:
// 100 Hz for 0.2 ticks.
inline void error_tone(System& sys) { sys.tone(100, 0.2); }
// The same in the test modules, higher: 200 Hz for 0.2 ticks.
inline void refusal_tone(System& sys) { sys.tone(200, 0.2); }

}  // namespace rt
