// The terminal backend: the terminal modes, the keyboard, the signals and
// program starts. What the screen needs sent is the writer's
// (terminal_writer.h); each update goes out in one write. A program start
// hands the screen to the next program untouched: the alternate screen is
// entered by the first program and left by the last one.
#include "terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "backend.h"
#include "errors.h"
#include "folder_lock.h"
#include "handover.h"
#include "keydecoder.h"
#include "screen.h"
#include "sound.h"
#include "speaker.h"
#include "system.h"
#include "terminal_colours.h"
#include "terminal_writer.h"

namespace rt {

namespace {

// --- What the signal handlers share with the program ---------------------

volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_suspend = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake_fd = -1;  // write end of the self-pipe that ends a wait

// For restoring the terminal where only async-signal-safe calls may run (a
// crash, exit() from anywhere).
volatile sig_atomic_t g_screen_active = 0;
termios g_shell_modes{};
char g_restore_bytes[512];
std::size_t g_restore_length = 0;

void wake() {
  if (g_wake_fd < 0) return;
  int saved = errno;
  char c = 0;
  [[maybe_unused]] ssize_t n = ::write(g_wake_fd, &c, 1);
  errno = saved;
}

void restore_in_a_hurry() {
  if (!g_screen_active) return;
  g_screen_active = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_modes);
  [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_restore_bytes, g_restore_length);
}

extern "C" void on_terminate(int sig) {
  if (g_terminate == 0) g_terminate = sig;
  wake();
}
extern "C" void on_resize(int) {
  g_resized = 1;
  wake();
}
extern "C" void on_suspend(int) {
  g_suspend = 1;
  wake();
}
extern "C" void on_continue(int) {
  g_continued = 1;
  wake();
}
extern "C" void on_crash(int sig) {
  restore_in_a_hurry();
  // The handler was reset on entry and the signal is not blocked: this
  // ends the process as the signal would have.
  ::raise(sig);
}
extern "C" void restore_at_exit() { restore_in_a_hurry(); }

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The signals held back while one program hands over to the next: one that
// comes in between stays pending through exec and reaches the new program.
sigset_t handover_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminationSignals) sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  return set;
}

void catch_signal(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction old {};
  ::sigaction(sig, nullptr, &old);
  // A signal ignored by whoever started us (nohup, a background job) stays
  // ignored.
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

KeyDecoder::Time steady_now() {
  return std::chrono::duration_cast<KeyDecoder::Time>(std::chrono::steady_clock::now().time_since_epoch());
}

// --- The backend ---------------------------------------------------------

class Terminal final : public Backend {
 public:
  // believe: what the program before handed over is this chain's.
  Terminal(std::string name, bool believe) : name_(std::move(name)), believe_(believe) {}
  ~Terminal() override { shutdown(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes over the terminal. On failure, says why in `why`.
  bool open(std::string& why);

  void present(const Screen& screen) override;
  std::string read_key() override;
  void wait_for_input(double max_seconds) override;
  double monotonic_seconds() override;
  void sleep(double seconds) override;
  double seconds_since_midnight() override;
  int terminate_requested() override { return g_terminate; }
  int start_program(std::string_view name, const Screen& last_screen) override;
  void shutdown() override;
  void ring_bell() override;
  double time_factor() const override { return time_factor_; }

 private:
  void apply_program_modes();
  void restore_shell_modes();
  void write_all(std::string_view data);
  // Waits up to timeout (negative: no limit) for input or a signal, then
  // takes in what came.
  void pump(KeyDecoder::Time timeout);
  void read_input();
  void handle_events();
  void resize();
  void suspend();
  void draw_size_message();

  std::string name_;
  bool believe_ = false;
  double time_factor_ = 1.0;
  bool active_ = false;
  bool terminfo_loaded_ = false;
  bool modes_handed_ = false;  // the terminal came in our modes
  std::optional<term::Writer> writer_;
  int wake_read_fd_ = -1;
  bool input_dead_ = false;
  // The input was looked at by the wait that ended last, with nothing else since.
  bool just_waited_ = false;
  termios program_modes_{};

  KeyDecoder decoder_;
  KeyDecoder::Time started_{};

  int rows_ = 0;
  int cols_ = 0;
  bool too_small_ = false;
  bool message_shown_ = false;
  const Screen* presented_from_ = nullptr;
  std::uint64_t presented_version_ = 0;
  Screen shown_;  // the last screen the program presented
  bool have_shown_ = false;
  std::filesystem::path programs_;
};

bool Terminal::open(std::string& why) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    why = "standard input and output must be a terminal";
    return false;
  }
  if (::tcgetattr(STDIN_FILENO, &g_shell_modes) != 0) {
    why = std::string("cannot read the terminal modes: ") + std::strerror(errno);
    return false;
  }
  // Started by the program before: the terminal is still in our modes, and
  // the shell's are the ones it handed over, when they are sane and the
  // terminal is in the modes made from them. Otherwise, a terminal found
  // in our modes gets line mode and echo back at the end: no way out
  // leaves it without them.
  const termios found = g_shell_modes;
  const bool modes_given = std::getenv(handover::kShellModes) != nullptr;
  termios handed{};
  if (handover::take_shell_modes(handed) && believe_ && handover::believable_shell_modes(handed, found)) {
    g_shell_modes = handed;
    modes_handed_ = true;
  } else if (modes_given && handover::in_program_modes(found)) {
    g_shell_modes = handover::line_mode(found);
    modes_handed_ = true;
  }
  const std::string keys = handover::take_keys();
  const bool screen_held = handover::take_held_screen() && believe_;
  const double factor = handover::take_time_factor();
  if (believe_) time_factor_ = factor;
  std::error_code no_folder;
  programs_ = handover::program_folder(no_folder);
  started_ = steady_now();
  decoder_ = KeyDecoder(KeyDecoder::esc_delay(std::getenv("ESCDELAY")), KeyDecoder::kRestWait);
  // Typed before this program started and read by the one before: first.
  if (believe_) decoder_.take_over(keys, started_);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  wake_read_fd_ = pipe_fds[0];
  g_wake_fd = pipe_fds[1];

  for (int s : kTerminationSignals) catch_signal(s, on_terminate);
  catch_signal(SIGWINCH, on_resize);
  catch_signal(SIGTSTP, on_suspend);
  catch_signal(SIGCONT, on_continue);
  for (int s : kCrashSignals) catch_signal(s, on_crash, SA_RESETHAND | SA_NODEFER);
  sigset_t held_back = handover_signals();
  ::sigprocmask(SIG_UNBLOCK, &held_back, nullptr);

  term::Capabilities caps;
  if (!term::load_terminfo(STDOUT_FILENO, caps)) {
    const char* t = std::getenv("TERM");
    why = std::string("cannot use this terminal (TERM=") + (t ? t : "") + ")";
    return false;
  }
  terminfo_loaded_ = true;
  if (caps.cup.empty()) {
    why = "this terminal cannot place the cursor";
    return false;
  }
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
  } else {
    rows_ = kRows;
    cols_ = kCols;
  }
  too_small_ = rows_ < kRows || cols_ < kCols;

  const char* no_color = std::getenv("NO_COLOR");
  term::ColourSupport support;
  support.colours = caps.setaf.empty() || caps.setab.empty() ? 0 : caps.colours;
  support.direct_rgb = caps.rgb;
  if (no_color) support.no_color = no_color;
  const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  writer_.emplace(caps, term::choose_colour_mode(support), utf8);
  writer_->set_size(rows_, cols_);
  if (screen_held) writer_->take_held_screen();

  const std::string restore = writer_->emergency_restore();
  g_restore_length = std::min(restore.size(), sizeof g_restore_bytes);
  std::memcpy(g_restore_bytes, restore.data(), g_restore_length);

  apply_program_modes();
  active_ = true;
  g_screen_active = 1;
  static bool at_exit_installed = false;
  if (!at_exit_installed) {
    std::atexit(restore_at_exit);
    at_exit_installed = true;
  }
  return true;
}

void Terminal::apply_program_modes() {
  program_modes_ = handover::program_modes(g_shell_modes);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &program_modes_);
}

void Terminal::restore_shell_modes() { ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_modes); }

void Terminal::write_all(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone
    }
  }
}

void Terminal::present(const Screen& screen) {
  if (!active_) return;
  // Nothing changed since the last time: nothing to compare or send.
  if (&screen == presented_from_ && screen.version() == presented_version_) return;
  presented_from_ = &screen;
  presented_version_ = screen.version();
  shown_ = screen;
  have_shown_ = true;
  if (too_small_) {
    // The size message stays until the window grows.
    if (!message_shown_) draw_size_message();
    return;
  }
  write_all(writer_->draw(screen));
}

void Terminal::draw_size_message() {
  write_all(writer_->size_message());
  message_shown_ = true;
}

void Terminal::resize() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  rows_ = ws.ws_row;
  cols_ = ws.ws_col;
  // What the terminal shows after a resize is its own affair: start over.
  writer_->set_size(rows_, cols_);
  message_shown_ = false;
  too_small_ = rows_ < kRows || cols_ < kCols;
  if (too_small_)
    draw_size_message();
  else if (have_shown_)
    write_all(writer_->draw(shown_));
}

void Terminal::suspend() {
  write_all(writer_->leave());
  restore_shell_modes();
  g_screen_active = 0;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, nullptr);
  ::raise(SIGTSTP);  // stops here until the shell continues us
  catch_signal(SIGTSTP, on_suspend);
  g_continued = 0;
  apply_program_modes();
  g_screen_active = 1;
  g_resized = 1;  // the window may have changed meanwhile; this redraws all
}

void Terminal::handle_events() {
  if (!active_) return;
  if (g_suspend) {
    g_suspend = 0;
    suspend();
  }
  if (g_continued) {
    // Stopped and continued from outside: whoever ran meanwhile may have
    // changed the modes and the screen.
    g_continued = 0;
    apply_program_modes();
    writer_->forget();
    g_resized = 1;
  }
  if (g_resized) {
    g_resized = 0;
    resize();
  }
}

void Terminal::read_input() {
  char buf[4096];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), steady_now());
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal is gone (hung up, closed): as if it had said so.
    input_dead_ = true;
    if (g_terminate == 0) g_terminate = SIGHUP;
  }
}

void Terminal::pump(KeyDecoder::Time timeout) {
  just_waited_ = false;
  pollfd fds[2] = {{wake_read_fd_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  nfds_t count = input_dead_ ? 1 : 2;
  timespec ts{};
  timespec* limit = nullptr;
  if (timeout.count() >= 0) {
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
    limit = &ts;
  }
  int ready = ::ppoll(fds, count, limit, nullptr);
  if (ready > 0) {
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake_read_fd_, drain, sizeof drain) > 0) {
      }
    }
    if (count > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) read_input();
  }
  handle_events();
}

std::string Terminal::read_key() {
  if (!active_) return {};
  // Right after a wait the input has just been looked at: no second look.
  if (!std::exchange(just_waited_, false)) pump(KeyDecoder::Time{0});
  if (too_small_) {
    // Keys typed at a program the user cannot see are not taken.
    decoder_.forget();
    return {};
  }
  // Nothing taken in and nothing waiting for the rest of its sequence: no
  // need to read the clock.
  if (!decoder_.ready() && !decoder_.deadline()) return {};
  return decoder_.next(steady_now());
}

void Terminal::wait_for_input(double max_seconds) {
  if (!active_ || decoder_.ready() || g_terminate) return;
  auto timeout = std::chrono::duration_cast<KeyDecoder::Time>(std::chrono::duration<double>(max_seconds));
  if (auto d = decoder_.deadline()) timeout = std::min(timeout, std::max(KeyDecoder::Time{0}, *d - steady_now()));
  pump(timeout);
  just_waited_ = true;
}

void Terminal::sleep(double seconds) {
  KeyDecoder::Time end =
      steady_now() + std::chrono::duration_cast<KeyDecoder::Time>(std::chrono::duration<double>(seconds));
  // Keys typed meanwhile are taken in with the time they came.
  for (;;) {
    KeyDecoder::Time now = steady_now();
    if (now >= end || g_terminate) return;
    if (active_)
      pump(end - now);
    else
      ::usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(end - now).count()));
  }
}

double Terminal::monotonic_seconds() {
  // From the program's start, so that single-precision values stay exact
  // to well below a tick for days.
  return std::chrono::duration<double>(steady_now() - started_).count();
}

double Terminal::seconds_since_midnight() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(ts.tv_nsec) / 1e9;
}

void Terminal::ring_bell() {
  if (!active_) return;
  write_all(writer_->bell());
}

int Terminal::start_program(std::string_view name, const Screen& last_screen) {
  if (name.empty() || name.find('/') != std::string_view::npos || programs_.empty()) return kFileNotFound;
  std::filesystem::path path = programs_ / std::string(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return error_number_for_errno(errno);
  if (!S_ISREG(st.st_mode)) return kFileNotFound;
  if (::access(path.c_str(), X_OK) != 0) return error_number_for_errno(errno);

  present(last_screen);
  sigset_t held = handover_signals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &held, &before);
  // A request to end that came before the block goes on to the next one.
  if (g_terminate) ::kill(::getpid(), g_terminate);

  // A program of the system takes the terminal in our modes, told the
  // shell's, so that nothing typed meanwhile is echoed or held for a line,
  // and gets the keys read here but not yet taken, before the ones still
  // to be read. Any other program gets the shell's modes. The screen
  // itself stays: neither left nor cleared.
  write_all(writer_->hand_over());
  if (handover::is_system_program(name)) {
    handover::hand_over_terminal(g_shell_modes, decoder_.hand_over(), folder_lock::chain_mark());
    handover::hand_over_time_factor(time_factor_);
  } else {
    restore_shell_modes();
  }
  g_screen_active = 0;
  if (writer_->screen_taken()) handover::hold_screen();
  std::fflush(nullptr);

  std::string program(name);
  char* argv[] = {program.data(), nullptr};
  ::execv(path.c_str(), argv);
  int err = errno;

  // Still here: take the terminal back as it was.
  handover::release_screen();
  handover::release_terminal();
  apply_program_modes();
  g_screen_active = 1;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  writer_->forget();
  if (too_small_)
    draw_size_message();
  else
    write_all(writer_->draw(last_screen));
  return error_number_for_errno(err);
}

void Terminal::shutdown() {
  if (active_) {
    active_ = false;
    write_all(writer_->leave());
    restore_shell_modes();
    g_screen_active = 0;
  } else if (modes_handed_) {
    // Handed over in our modes, and failed to take the terminal: the
    // shell's modes still go back.
    restore_shell_modes();
  }
  modes_handed_ = false;
  if (terminfo_loaded_) {
    term::unload_terminfo();
    terminfo_loaded_ = false;
  }
}

}  // namespace

int run_in_terminal(const char* name, int argc, char** argv, const std::function<void(System&)>& program) {
  (void)argc;
  (void)argv;
  std::setlocale(LC_ALL, "");
  // Numbers are printed and read the PC's way in every locale.
  std::setlocale(LC_NUMERIC, "C");

  // One chain of the system's programs per working folder: a second start
  // there touches nothing, not even the terminal; nor does a start on a
  // lock file that is not one to write in.
  folder_lock::Taken lock;  // a program outside the system takes none
  if (handover::is_system_program(name)) lock = folder_lock::take(".");
  // What the program before handed over (the shell's modes, the keys, the
  // screen) is believed only when it is this chain's: the same process,
  // the same folder's lock, handed to this program. A program started
  // directly, whatever its environment says, takes the terminal as found.
  const std::string mark = handover::take_chain_mark();
  const bool ours =
      !mark.empty() && mark == folder_lock::chain_mark() && (lock.kind != folder_lock::Taken::kHeld || lock.handed);
  if (lock.kind == folder_lock::Taken::kRunning || lock.kind == folder_lock::Taken::kRefused) {
    // Started in its place by a program of this process: the terminal is
    // in the programs' modes with their screen, and goes back first.
    if (handover::pid_of_mark(mark) == ::getpid()) {
      Terminal giving_back(name, true);
      std::string ignored;
      giving_back.open(ignored);
      giving_back.shutdown();
    } else {
      handover::start_afresh();
    }
    const std::string line = lock.kind == folder_lock::Taken::kRunning ? folder_lock::running_message(lock.holder)
                                                                       : folder_lock::refused_message(lock);
    std::fprintf(stderr, "%s: %s.\n", name, line.c_str());
    return 1;
  }

  Terminal terminal(name, ours);
  std::string why;
  if (!terminal.open(why)) {
    terminal.shutdown();
    std::fprintf(stderr, "%s: %s\n", name, why.c_str());
    return 2;
  }
  // TREVANIC_SOUND: auto (the sound card if a device opens, else the bell),
  // pcm, bell or off.
  const char* sound = std::getenv("TREVANIC_SOUND");
  std::unique_ptr<Speaker> speaker_owner = make_speaker(
      sound ? sound : "", [&terminal] { terminal.ring_bell(); }, [&terminal](double s) { terminal.sleep(s); });
  Speaker& speaker = *speaker_owner;

  int status = 0;
  std::string report;
  try {
    System sys(name, terminal, speaker, ".");
    try {
      program(sys);
      sys.end_program(0);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const FatalError& fatal) {
    report = fatal.error.describe();
    status = 2;
  } catch (const ProgramStart& start) {
    report = "cannot start " + start.program;
    status = 2;
  } catch (const std::exception& e) {
    report = std::string("internal error: ") + e.what();
    status = 3;
  }
  terminal.shutdown();
  if (!report.empty()) std::fprintf(stderr, "%s: %s\n", name, report.c_str());

  int sig = terminal.terminate_requested();
  if (sig != 0 && report.empty()) {
    std::fflush(nullptr);
    // Ended by a signal: tell the parent so (a shell stops a script on
    // Ctrl-C only then), but without the core dump of SIGQUIT.
    if (sig != SIGQUIT) {
      ::signal(sig, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
      ::raise(sig);
    }
    return 128 + sig;
  }
  return status;
}

}  // namespace rt
