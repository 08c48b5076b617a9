// Printing from the score analysis: a terminal never hands a program the
// Print Screen key, so the screen as it stands is saved as plain text to a
// file in the working folder, to print or keep.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace review {

// Ctrl-P, the key a terminal does deliver (byte 16).
inline constexpr std::string_view kPrintKey = "\x10";

// The 25 rows as UTF-8 text, blanks at the ends of rows dropped.
std::string screen_as_text(const rt::Screen& screen);

// "SCREEN-2026-12-24-0935.TXT" for the local time `when`, with "-2", "-3"
// ... before the point when a file of that name is there already.
std::string print_file_name(const std::filesystem::path& folder, std::time_t when);

// Saves the screen to a new file of the folder; shows on row 25 where it
// went, or why it could not, with the error tone.
void print_screen(rt::System& sys, std::time_t when);

}  // namespace review
