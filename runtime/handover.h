// What one program hands to the next one it starts in its place: the
// programs lie side by side in one folder, and the screen can stay as it is.
// Shared by the launcher, which starts the first program, and the run-time.
#pragma once

#include <stdlib.h>
#include <termios.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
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

// The programs of the system. One of them takes the terminal over as the
// one before it left it (no echo, no line mode, nothing typed lost); any
// other program is started in the shell's modes.
inline constexpr std::array<std::string_view, 7> kPrograms = {"GREET6",  "HUB6",     "EXAM6A",  "EXAM6B",
                                                              "REVIEW6", "REVIEW61", "REVIEW62"};
inline bool is_system_program(std::string_view name) {
  for (std::string_view p : kPrograms)
    if (p == name) return true;
  return false;
}

// The shell's terminal modes, which the next program restores at its end;
// and the keys typed but not yet taken (KeyDecoder::hand_over).
inline constexpr const char* kShellModes = "TREVANIC_SHELL_MODES";
inline constexpr const char* kKeys = "TREVANIC_KEYS";

inline void hand_over_terminal(const termios& shell_modes, const std::string& keys) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&shell_modes);
  for (std::size_t i = 0; i < sizeof shell_modes; ++i) {
    hex.push_back(digits[bytes[i] >> 4]);
    hex.push_back(digits[bytes[i] & 15]);
  }
  ::setenv(kShellModes, hex.c_str(), 1);
  if (keys.empty())
    ::unsetenv(kKeys);
  else
    ::setenv(kKeys, keys.c_str(), 1);
}

inline void release_terminal() {
  ::unsetenv(kShellModes);
  ::unsetenv(kKeys);
}

// The shell's modes handed over, if they were; taken away like the screen.
inline bool take_shell_modes(termios& modes) {
  const char* hex = std::getenv(kShellModes);
  bool ok = hex != nullptr && std::strlen(hex) == 2 * sizeof modes;
  termios got{};
  auto* bytes = reinterpret_cast<unsigned char*>(&got);
  for (std::size_t i = 0; ok && i < sizeof modes; ++i) {
    auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    const int hi = value(hex[2 * i]), lo = value(hex[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  ::unsetenv(kShellModes);
  if (ok) modes = got;
  return ok;
}

// The keys handed over, taken away.
inline std::string take_keys() {
  const char* keys = std::getenv(kKeys);
  std::string out = keys ? keys : "";
  ::unsetenv(kKeys);
  return out;
}

// For a first program: nothing a program that started it may have said.
inline void start_afresh() {
  release_screen();
  release_terminal();
}

// The folder of the running program, where the others lie too.
inline std::filesystem::path program_folder(std::error_code& ec) {
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace rt::handover
