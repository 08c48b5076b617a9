// Running a program in the user's terminal.
#pragma once

#include <functional>

#include "system.h"

namespace rt {

// The whole life of one of the seven programs: sets up the terminal
// (through terminfo), the speaker and the signal handling, runs program, and on
// every way out (end, start of another program, fatal error, signal)
// leaves the terminal as it was. A fatal error is reported on standard
// error as "NAME: error 53 (file not found): T6A" with exit status 2.
int run_in_terminal(const char* name, int argc, char** argv, const std::function<void(System&)>& program);

}  // namespace rt
