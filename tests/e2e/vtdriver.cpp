/*
 * Runs a program on one end of a pseudo-terminal and plays the terminal on the other, with
 * libvterm as the screen. Output passes through read_once, which keeps the bytes in output_ and
 * feeds them to libvterm, whose callbacks update the cursor, bell and screen fields. Keys go the
 * other way: libvterm encodes them and output_callback writes them to the program. Nothing is read
 * in the background, so the screen changes only during a pump, settle or wait call, and a test
 * must wait before it looks. The exit status is collected once and kept in status_.
 */
#include "vtdriver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace vt {

namespace {

// The first byte carries the length and the top bits, each later byte six more bits. U+00E9 gives
// C3 A9, and U+20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The first byte alone decides how many bytes follow; nothing is validated, so the text has to
    // be well-formed UTF-8.
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    // The size test ends a character cut off by the end of the text.
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out += c;
  }
  return out;
}

Colour colour_of(const VTermColor& c) {
  // This test comes first because a default colour also carries an index or RGB value, and would
  // otherwise be taken for a colour the program chose.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return Colour::standard();
  if (VTERM_COLOR_IS_INDEXED(&c)) return Colour::indexed(c.indexed.idx);
  return Colour::direct(static_cast<std::uint32_t>(c.rgb.red) << 16 | static_cast<std::uint32_t>(c.rgb.green) << 8 |
                        c.rgb.blue);
}

// Only these names are passed on, and only if set. Others, such as a NO_COLOR of the person
// running the tests, would change what the program draws.
std::vector<std::string> current_environment_subset() {
  std::vector<std::string> env;
  for (const char* name : {"HOME", "PATH", "USER", "TMPDIR"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  return env;
}

}  // namespace

std::string Colour::describe() const {
  std::ostringstream s;
  switch (kind) {
    case Kind::kDefault:
      s << "default";
      break;
    case Kind::kIndexed:
      s << "index " << index;
      break;
    case Kind::kRgb:
      s << "rgb #" << std::hex << rgb;
      break;
  }
  return s.str();
}

std::string Cell::utf8() const {
  std::string s;
  append_utf8(s, ch);
  return s;
}

std::vector<std::string> standard_environment() {
  auto env = current_environment_subset();
  env = with(env, "TERM", "xterm-256color");
  env = with(env, "LANG", "C.UTF-8");
  return env;
}

std::vector<std::string> with(std::vector<std::string> env, std::string_view name, std::string_view value) {
  env = without(std::move(env), name);
  env.push_back(std::string(name) + "=" + std::string(value));
  return env;
}

std::vector<std::string> without(std::vector<std::string> env, std::string_view name) {
  // The equals sign belongs to the prefix: removing TERM must not remove TERMINFO.
  std::string prefix = std::string(name) + "=";
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(prefix); });
  return env;
}

// Compares field by field, since comparing the whole structures would take in padding bytes as
// well.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe_modes(const termios& t) {
  std::ostringstream s;
  s << std::hex << "iflag=" << t.c_iflag << " oflag=" << t.c_oflag << " cflag=" << t.c_cflag << " lflag=" << t.c_lflag
    << " cc=";
  // The cast prints each control character as a number; as a character it would put raw control
  // codes into the message.
  for (unsigned char c : t.c_cc) s << static_cast<int>(c) << ',';
  return s.str();
}

Terminal::Terminal(std::vector<std::string> argv, Options options) : rows_(options.rows), cols_(options.cols) {
  if (argv.empty()) throw std::invalid_argument("no program");
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // The size is set here, so the program finds it right at its start. The test keeps the slave end
  // open too, which lets modes_now work after the program has ended. Both descriptors close on
  // exec; the copies the child makes as 0, 1 and 2 do not.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &modes_before_);

  std::vector<std::string> env = options.env.empty() ? standard_environment() : options.env;
  // The arrays point into argv and env, which must not change from here on. They are built before
  // the fork, so the child does not have to allocate memory.
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  std::string cwd = options.cwd.string();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  // setsid comes first, because only a session leader without a terminal can take one as its
  // controlling terminal. Without that, Ctrl-C and Ctrl-Z would raise no signals.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(slave_, 2);
    // The test runner may hold signals back or ignore them; the program
    // must start with the ordinary ones.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A handler is reset by exec, but an ignored signal stays ignored, hence the explicit
    // defaults.
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE, SIGWINCH}) ::signal(s, SIG_DFL);
    // The child must not return into the test. _exit ends it without running the test's exit
    // handlers or flushing its buffers: 126 for a folder that cannot be entered, 127 for a program
    // that cannot be started.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }

  make_screen();
}

Terminal::Terminal(int rows, int cols) : rows_(rows), cols_(cols) { make_screen(); }

// The screen keeps a pointer to callbacks_, which is why that is a member. The alternate screen
// must be enabled, or libvterm turns down the switch to it. The reset comes last and prepares the
// screen for its first input.
void Terminal::make_screen() {
  vt_ = ::vterm_new(rows_, cols_);
  ::vterm_set_utf8(vt_, 1);
  ::vterm_output_set_callback(vt_, &Terminal::output_callback, this);
  screen_ = ::vterm_obtain_screen(vt_);
  callbacks_.movecursor = &Terminal::on_movecursor;
  callbacks_.settermprop = &Terminal::on_settermprop;
  callbacks_.bell = &Terminal::on_bell;
  ::vterm_screen_set_callbacks(screen_, &callbacks_, this);
  ::vterm_screen_enable_altscreen(screen_, 1);
  ::vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal() {
  // Once the status has been collected, the process number may belong to another process, so only
  // an uncollected program is killed. The wait after it leaves no zombie.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int st;
    ::waitpid(pid_, &st, 0);
  }
  if (vt_) ::vterm_free(vt_);
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

// Takes the encoded keys, libvterm's answers to queries, and the bytes from send_bytes. A short
// write continues with the rest, an interrupted one is repeated, and any other failure drops what
// is left. In a replay terminal master_ is -1, so its answers go nowhere.
void Terminal::output_callback(const char* s, std::size_t len, void* user) {
  auto* self = static_cast<Terminal*>(user);
  while (len > 0) {
    ssize_t n = ::write(self->master_, s, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s += n;
    len -= static_cast<std::size_t>(n);
  }
}

int Terminal::on_movecursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* self = static_cast<Terminal*>(user);
  self->cursor_row_ = pos.row;
  self->cursor_col_ = pos.col;
  self->cursor_visible_ = visible != 0;
  return 1;
}

int Terminal::on_settermprop(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<Terminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) {
    bool on = val->boolean != 0;
    // Only a real change counts; asking again for the screen already in use does not.
    if (on != self->alt_screen_) ++self->screen_switches_;
    self->alt_screen_ = on;
  }
  return 1;
}

int Terminal::on_bell(void* user) {
  ++static_cast<Terminal*>(user)->bells_;
  return 1;
}

void Terminal::key(VTermKey k, VTermModifier mod) { ::vterm_keyboard_key(vt_, k, mod); }

void Terminal::type(std::string_view utf8, VTermModifier mod) {
  for (char32_t c : decode_utf8(utf8)) {
    // Both line endings become the Enter key, so "\r\n" presses it twice.
    if (c == U'\r' || c == U'\n')
      ::vterm_keyboard_key(vt_, VTERM_KEY_ENTER, mod);
    else
      ::vterm_keyboard_unichar(vt_, static_cast<uint32_t>(c), mod);
  }
}

void Terminal::paste(std::string_view utf8) {
  ::vterm_keyboard_start_paste(vt_);
  type(utf8);
  ::vterm_keyboard_end_paste(vt_);
}

void Terminal::send_bytes(std::string_view bytes) { output_callback(bytes.data(), bytes.size(), this); }

// The libvterm screen changes before the pseudo-terminal, so it already has the new size when the
// program redraws after its signal.
void Terminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  ::vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

Cell Terminal::cell(int row, int col) const {
  VTermScreenCell c{};
  VTermPos pos{row - 1, col - 1};
  Cell out;
  // A position outside the screen gives a blank cell in default colours, not an error.
  if (!::vterm_screen_get_cell(screen_, pos, &c)) return out;
  // 0 marks an empty cell and -1 the right half of a wide character. Both read as a space, so a
  // row keeps one character per column.
  out.ch = c.chars[0] == 0 || c.chars[0] == static_cast<uint32_t>(-1) ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.fg = colour_of(c.fg);
  out.bg = colour_of(c.bg);
  out.bold = c.attrs.bold;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  return out;
}

std::string Terminal::row_text(int row) const { return text_at(row, 1, cols_); }

// The length counts cells, not bytes. The text ends at the right edge, so it can be shorter than
// asked.
std::string Terminal::text_at(int row, int col, int length) const {
  std::string s;
  for (int c = col; c < col + length && c <= cols_; ++c) append_utf8(s, cell(row, c).ch);
  return s;
}

std::string Terminal::screen_text() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) s += row_text(r) + "\n";
  return s;
}

// Rows are joined with line breaks, so a text that wraps onto the next row is not found.
bool Terminal::contains(std::string_view utf8) const { return screen_text().find(utf8) != std::string::npos; }

// False means that nothing was taken in, be it a timeout, an interrupted poll or a failed read;
// callers do not learn which.
bool Terminal::read_once(Millis timeout) {
  pollfd p{master_, POLLIN, 0};
  int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  if (r <= 0 || !(p.revents & POLLIN)) return false;
  char buf[8192];
  ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  output_.append(buf, static_cast<std::size_t>(n));
  ::vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
  return true;
}

void Terminal::pump(Millis time) {
  auto end = std::chrono::steady_clock::now() + time;
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    // Rounded up, because a remainder of 0.4 ms cut down to 0 would make poll return at once and
    // the loop spin.
    read_once(std::chrono::ceil<Millis>(end - now));
  }
  while (read_once(0ms)) {
  }
}

bool Terminal::wait_for(const std::function<bool(const Terminal&)>& pred, Millis deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // The condition sees the screen only after all waiting output is in. A state drawn over within
    // that output is missed; ever_showed is for those.
    while (read_once(0ms)) {
    }
    if (pred(*this)) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    // The wait is cut to 50 ms, so the condition is tried again regularly even when no output
    // comes.
    read_once(std::min(std::chrono::ceil<Millis>(end - now), Millis(50)));
  }
}

bool Terminal::wait_for_text(int row, int col, std::string_view utf8, Millis deadline) {
  // Counted in characters, as text_at counts cells: "é" is two bytes but one cell.
  int length = static_cast<int>(decode_utf8(utf8).size());
  return wait_for([&](const Terminal& t) { return t.text_at(row, col, length) == utf8; }, deadline);
}

bool Terminal::wait_for_contains(std::string_view utf8, Millis deadline) {
  return wait_for([&](const Terminal& t) { return t.contains(utf8); }, deadline);
}

void Terminal::settle(Millis quiet, Millis deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    // The first quiet period ends the wait. The deadline is for a program that never stops
    // writing.
    if (!read_once(quiet)) return;
  }
}

// Replays at the current size, even for output written before a resize. The condition is first
// tried after the byte at `from`, so with nothing after that offset the result is false.
bool Terminal::ever_showed(const std::function<bool(const Terminal&)>& pred, std::size_t from) const {
  Terminal replay(rows_, cols_);
  from = std::min(from, output_.size());
  ::vterm_input_write(replay.vt_, output_.data(), from);
  for (std::size_t i = from; i < output_.size(); ++i) {
    ::vterm_input_write(replay.vt_, output_.data() + i, 1);
    if (pred(replay)) return true;
  }
  return false;
}

// A second call after success does nothing, as a process can be waited for only once. A stopped
// program is not reported here and counts as running.
void Terminal::reap() {
  if (status_ || pid_ <= 0) return;
  int st;
  if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
}

bool Terminal::running() {
  reap();
  return !status_;
}

std::optional<int> Terminal::wait_exit(Millis deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Keep reading, so that a program writing its last screen never blocks.
    while (read_once(0ms)) {
    }
    reap();
    if (status_) {
      // The program's last bytes may still be waiting when its end is noticed, so they are read
      // before a test looks at the final screen.
      while (read_once(20ms)) {
      }
      return status_;
    }
    // At the deadline the program is left running; the destructor kills it.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    read_once(10ms);
  }
}

void Terminal::signal(int sig) {
  // Goes to the program alone, not to its process group, unlike a Ctrl-C typed at the terminal.
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

termios Terminal::modes_now() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

}  // namespace vt
