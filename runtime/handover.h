// What one program hands to the next one it starts in its place: the
// programs lie side by side in one folder, and the screen can stay as it is.
// Shared by the launcher, which starts the first program, and the run-time.
#pragma once

#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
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
// and the keys typed but not yet taken (KeyDecoder::hand_over). With them
// the chain's mark (folder_lock::chain_mark()): the next program believes
// what it is handed only when the mark is its own, that is, when it runs in
// the same process and holds the same folder's lock, handed to it. Whoever
// starts a program directly may have set any of these variables.
inline constexpr const char* kShellModes = "TREVANIC_SHELL_MODES";
inline constexpr const char* kKeys = "TREVANIC_KEYS";
inline constexpr const char* kChain = "TREVANIC_CHAIN";

inline void hand_over_terminal(const termios& shell_modes, const std::string& keys, const std::string& chain_mark) {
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
  ::setenv(kChain, chain_mark.c_str(), 1);
}

// The extended-time factor of the run (trevanic --time): each section has
// that many times its 30 minutes, and each question its recommended time.
// Handed on with the chain's mark at every program start and believed only
// as the rest is; absent for 1.
inline constexpr const char* kTimeFactor = "TREVANIC_TIME";

// The factors there are, as they are written: "1", "1.5", "2"; none for
// any other text.
inline std::optional<double> time_factor_of(std::string_view text) {
  if (text == "1") return 1.0;
  if (text == "1.5") return 1.5;
  if (text == "2") return 2.0;
  return std::nullopt;
}
inline std::string time_factor_text(double factor) {
  if (factor == 1.5) return "1.5";
  if (factor == 2.0) return "2";
  return "1";
}

inline void hand_over_time_factor(double factor) {
  if (factor == 1.0 || !time_factor_of(time_factor_text(factor)))
    ::unsetenv(kTimeFactor);
  else
    ::setenv(kTimeFactor, time_factor_text(factor).c_str(), 1);
}

// The factor handed over, taken away: 1 when there is none or it is no
// factor.
inline double take_time_factor() {
  const char* text = std::getenv(kTimeFactor);
  const double factor = text ? time_factor_of(text).value_or(1.0) : 1.0;
  ::unsetenv(kTimeFactor);
  return factor;
}

inline void release_terminal() {
  ::unsetenv(kShellModes);
  ::unsetenv(kKeys);
  ::unsetenv(kChain);
  ::unsetenv(kTimeFactor);
}

// The mark handed over, taken away ("" when there is none).
inline std::string take_chain_mark() {
  const char* mark = std::getenv(kChain);
  std::string out = mark ? mark : "";
  ::unsetenv(kChain);
  return out;
}

// The process id a mark names, 0 when it names none.
inline long pid_of_mark(const std::string& mark) {
  long pid = 0;
  for (char c : mark) {
    if (c == ':') break;
    if (c < '0' || c > '9' || pid > 1L << 40) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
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

// The modes every program of the system runs in, made from the shell's:
// keys one by one, unechoed, unchanged; Ctrl-C and Ctrl-\ still signal.
inline termios program_modes(const termios& shell) {
  termios modes = shell;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

inline bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_line == b.c_line && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// Modes a shell can have given the terminal: a line speed (speed 0 hangs
// the line up), reading on, line mode on (a shell starts a program so),
// and the keys that interrupt, erase, kill a line and end input defined.
inline bool sane_shell_modes(const termios& modes) {
  if (::cfgetospeed(&modes) == B0 || (modes.c_cflag & CREAD) == 0 || (modes.c_lflag & ICANON) == 0) return false;
  for (int key : {VINTR, VERASE, VKILL, VEOF})
    if (modes.c_cc[key] == _POSIX_VDISABLE) return false;
  return true;
}

// Handed-over shell modes are applied only when sane, and when the
// terminal is found in exactly the modes the programs make from them: what
// the programs leave alone (speed, line settings, control keys) is as the
// shell had it.
inline bool believable_shell_modes(const termios& handed, const termios& found) {
  return sane_shell_modes(handed) && same_modes(program_modes(handed), found);
}

// A terminal found without line mode and echo, as only a program of the
// system leaves it while it hands over.
inline bool in_program_modes(const termios& found) { return (found.c_lflag & (ICANON | ECHO)) == 0; }

// What goes back when the shell's modes cannot be believed and the
// terminal was found in the programs' modes: those modes with what the
// programs turn off turned on again, as a terminal has it by default.
inline termios line_mode(const termios& found) {
  termios modes = found;
  modes.c_lflag |= ICANON | ECHO | IEXTEN;
  modes.c_iflag |= ICRNL | IXON;
  return modes;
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
