// A real terminal for end-to-end tests: runs a program in a pseudo-terminal
// and shows its output on a libvterm screen, where a test reads every cell
// (character, colour, bold, blink, inverse) and types keys. Keys go through
// vterm_keyboard_key, so they take the form the program asked for (the
// arrows as ESC O A once the program turned on application cursor keys).
//
//   vt::Terminal t({program_dir / "GREET6"}, vt::Options().in(work));
//   ASSERT_TRUE(t.wait_for_text(4, 19, "TREVANIC"));
//   t.key(VTERM_KEY_ENTER);
//   ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.row_text(2).find("Main Menu") != std::string::npos;
//   })); EXPECT_EQ(t.cell(2, 28).bg, vt::Colour::indexed(87));
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

struct Colour {
  enum class Kind { kDefault, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  int index = -1;         // kIndexed: 0-255
  std::uint32_t rgb = 0;  // kRgb: 0xRRGGBB
  static Colour standard() { return {}; }
  static Colour indexed(int i) { return {Kind::kIndexed, i, 0}; }
  static Colour direct(std::uint32_t v) { return {Kind::kRgb, -1, v}; }
  friend bool operator==(const Colour&, const Colour&) = default;
  std::string describe() const;
};

struct Cell {
  char32_t ch = U' ';  // the first character of the cell; blank cells give ' '
  Colour fg, bg;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  std::string utf8() const;
};

struct Options {
  int rows = 25;
  int cols = 80;
  std::filesystem::path cwd;  // empty: the test's own folder
  // The whole environment of the program; empty: standard_environment().
  std::vector<std::string> env;

  Options& size(int r, int c) {
    rows = r;
    cols = c;
    return *this;
  }
  Options& in(std::filesystem::path folder) {
    cwd = std::move(folder);
    return *this;
  }
  Options& environment(std::vector<std::string> e) {
    env = std::move(e);
    return *this;
  }
};

// TERM=xterm-256color, LANG=C.UTF-8, with the test's HOME and PATH.
std::vector<std::string> standard_environment();
// env with NAME=value set (replaced when there).
std::vector<std::string> with(std::vector<std::string> env, std::string_view name, std::string_view value);
// env without NAME.
std::vector<std::string> without(std::vector<std::string> env, std::string_view name);

// The terminal modes that a program must leave as it found them.
bool same_modes(const termios& a, const termios& b);
std::string describe_modes(const termios& t);

class Terminal {
 public:
  // Starts argv[0] (a path) with its arguments.
  explicit Terminal(std::vector<std::string> argv, Options options = {});
  ~Terminal();  // kills the program if it still runs
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // --- Keys, through the terminal's keyboard ---
  void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void function_key(int n, VTermModifier mod = VTERM_MOD_NONE) {
    key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod);
  }
  // Each character of a UTF-8 text as a typed key.
  void type(std::string_view utf8, VTermModifier mod = VTERM_MOD_NONE);
  // The text as a bracketed paste (markers only if the program asked).
  void paste(std::string_view utf8);
  // Bytes straight to the program, as a terminal could send them.
  void send_bytes(std::string_view bytes);

  // --- The window ---
  // New size for the terminal and the pseudo-terminal (the program gets
  // SIGWINCH).
  void resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // --- Reading the screen (rows and columns from 1) ---
  Cell cell(int row, int col) const;
  std::string row_text(int row) const;  // UTF-8, all columns
  std::string text_at(int row, int col, int length) const;
  std::string screen_text() const;  // every row, each ended by '\n'
  bool contains(std::string_view utf8) const;
  int cursor_row() const { return cursor_row_ + 1; }
  int cursor_col() const { return cursor_col_ + 1; }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alt_screen_; }
  // How often the program switched between the normal and the alternate
  // screen, each way counted.
  int screen_switches() const { return screen_switches_; }
  int bells() const { return bells_; }

  // --- Waiting ---
  // Takes in output for the given time.
  void pump(Millis time);
  // Takes in output until pred holds (true) or the deadline passes (false).
  bool wait_for(const std::function<bool(const Terminal&)>& pred, Millis deadline = 5000ms);
  bool wait_for_text(int row, int col, std::string_view utf8, Millis deadline = 5000ms);
  bool wait_for_contains(std::string_view utf8, Millis deadline = 5000ms);
  // Takes in output until nothing came for `quiet`, at most `deadline`.
  void settle(Millis quiet = 150ms, Millis deadline = 3000ms);

  // --- The program ---
  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the program to end; its wait status, or empty at the deadline.
  std::optional<int> wait_exit(Millis deadline = 5000ms);
  void signal(int sig);
  // Modes of the pseudo-terminal before the program started, and now.
  const termios& modes_before() const { return modes_before_; }
  termios modes_now() const;
  // Every byte the program wrote.
  const std::string& output() const { return output_; }
  std::size_t bytes_received() const { return output_.size(); }
  // Whether a fresh terminal of this size, taking in every byte the program
  // wrote one at a time, showed what pred looks for at some moment: also a
  // screen drawn over before the test read it. Only the moments from the
  // byte at offset `from` on are looked at; the bytes before it are taken
  // in all the same.
  bool ever_showed(const std::function<bool(const Terminal&)>& pred, std::size_t from = 0) const;

 private:
  // A screen alone, with no program: for ever_showed.
  Terminal(int rows, int cols);
  void make_screen();
  static void output_callback(const char* s, std::size_t len, void* user);
  static int on_movecursor(VTermPos pos, VTermPos old, int visible, void* user);
  static int on_settermprop(VTermProp prop, VTermValue* val, void* user);
  static int on_bell(void* user);
  bool read_once(Millis timeout);
  void reap();

  int rows_, cols_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  termios modes_before_{};
  std::string output_;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  int screen_switches_ = 0;
  int bells_ = 0;
};

}  // namespace vt
