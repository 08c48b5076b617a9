// The run-time services one program uses: console, keyboard, clock,
// speaker, files, program start and error trap, over a backend.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "backend.h"
#include "errors.h"
#include "files.h"
#include "screen.h"
#include "speaker.h"

namespace rt {

class System {
 public:
  // name: the running program's name, for error reports. folder: the
  // working folder that holds the answer and text files.
  System(std::string name, Backend& backend, Speaker& speaker, std::filesystem::path folder = ".");
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  const std::string& name() const { return name_; }

  // --- Console (see Screen) ---
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  void cls() { screen_.clear(); }
  void color(int fg, int bg = -1) { screen_.color(fg, bg); }
  void locate(int row, int col = 0, int cursor = -1) { screen_.locate(row, col, cursor); }
  void print(std::string_view text, bool line_end = false) { screen_.print(text, line_end); }
  // The number in its print form: sign blank or "-", digits, a blank.
  void print_number(float v, bool line_end = false);
  // Sends the screen to the display now. Key waits do this themselves, and
  // so do the pauses: a tone, the commit of a save, a program start. Until
  // the program has first sent a screen, the display keeps the one the
  // previous program left, so a save before then sends nothing.
  void present();

  // --- Keyboard ---
  // The next key, or empty; never waits. Letters arrive as capitals while
  // Caps Lock is forced on.
  std::string inkey();
  // Waits at most one clock tick for a key; empty when none came. The one
  // way every polling loop waits, so that none of them spins.
  std::string poll_key();
  // Waits, tick by tick, until a key comes: the plainest form of the one
  // wait (wait.h).
  std::string wait_key();
  // Turns Caps Lock on for the rest of the run.
  void force_caps_lock() { caps_lock_ = true; }
  bool caps_lock() const { return caps_lock_; }

  // --- Clock ---
  // Seconds, in steps of 1/18.2 s, from a monotonic source.
  double timer();
  // The time of day, "HH:MM:SS".
  std::string time_of_day();
  // Seconds since local midnight, and the time of day of such a value.
  double seconds_of_day();
  static std::string time_of_day(double seconds_of_day);
  // The run's extended-time factor: 1, 1.5 or 2 (trevanic --time).
  double time_factor() const { return backend_.time_factor(); }

  // --- Speaker ---
  void tone(double hz, double ticks);
  void beep();

  // --- Files (each failure goes to the error trap) ---
  void open(int number, std::string_view name, FileMode mode, Links links = Links::kFollow);
  bool at_end(int number);
  std::string read_field(int number);
  std::string read_line(int number);
  void write_line(int number, std::string_view text);
  void close(int number);
  // A file opened for writing dropped, its old content kept.
  void discard(int number);
  void close_all();
  const std::filesystem::path& folder() const { return files_.folder(); }
  // The working folder as an absolute path, taken at the start: it still
  // names the folder once the folder is gone.
  const std::filesystem::path& folder_path() const { return folder_path_; }
  // Whether the working folder has been removed since the start. One made
  // anew under its name counts as removed when the program still works in
  // the old one (the current folder, "."), not when it names the folder by
  // its path.
  bool folder_removed() const;

  // --- Program start and end ---
  // Closes all files and starts the named program in place of this one. The
  // screen stays as it is until the new program draws.
  [[noreturn]] void start_program(std::string_view name);
  // Ends the program; the terminal is restored.
  [[noreturn]] void end_program(int status = 0);

  // --- Error trap ---
  void set_error_trap(ErrorTrap trap) { trap_ = std::move(trap); }
  void clear_error_trap() { trap_ = nullptr; }
  bool has_error_trap() const { return static_cast<bool>(trap_); }

  // Run (once) when the program is told to terminate (terminal closed,
  // SIGTERM, SIGQUIT, SIGINT), before it ends; the test module saves the
  // answers here.
  void on_terminate(std::function<void()> hook) { terminate_hook_ = std::move(hook); }

 private:
  // Runs op until it succeeds or the trap ends the program.
  template <typename Op>
  auto trapped(Op&& op) -> decltype(op());
  void check_terminate();
  // The screen drawn before a pause (a save's commit) is sent before it.
  void present_before_pause();
  // Passes an error to the trap, or ends the program with it when there is
  // none. Returns when the trap asks for a retry.
  void handle(const Error& error);
  static constexpr int kMaxTrapDepth = 4;

  std::string name_;
  Backend& backend_;
  Speaker& speaker_;
  Screen screen_;
  FileTable files_;
  std::filesystem::path folder_path_;
  ErrorTrap trap_;
  std::function<void()> terminate_hook_;
  bool caps_lock_ = false;
  bool terminating_ = false;
  int trap_depth_ = 0;
  static constexpr std::uint64_t kNeverPresented = ~std::uint64_t{0};
  std::uint64_t presented_ = kNeverPresented;
};

}  // namespace rt
