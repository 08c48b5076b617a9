// What one program hands to the next one it starts in its place: the
// programs lie side by side in one folder, and the screen can stay as it is.
// Shared by the launcher, which starts the first program, and the run-time.
#pragma once

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace rt::handover {

// Set by a program that starts another while it holds the screen (the
// alternate screen on, its last screen shown): the next one takes the
// screen as it is, neither entering it again nor clearing it first.
inline constexpr const char* kScreenHeld = "TREVANIC_SCREEN_HELD";

inline void hold_screen() { ::setenv(kScreenHeld, "1", 1); }
inline void release_screen() { ::unsetenv(kScreenHeld); }

// Whether the screen was held for this program; the mark is taken away,
// so that no program started later by other means finds it.
inline bool take_held_screen() {
  const char* held = std::getenv(kScreenHeld);
  const bool yes = held != nullptr && std::strcmp(held, "1") == 0;
  release_screen();
  return yes;
}

// The folder of the running program, where the others lie too.
inline std::filesystem::path program_folder(std::error_code& ec) {
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace rt::handover
