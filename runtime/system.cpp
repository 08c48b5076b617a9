#include "system.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "numbers.h"
#include "wait.h"

namespace rt {

namespace {

std::filesystem::path absolute_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(folder, ec);
  if (ec) return folder;
  path = path.lexically_normal();
  // "/home/ana/." is "/home/ana/" in normal form.
  if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

System::System(std::string name, Backend& backend, Speaker& speaker, std::filesystem::path folder)
    : name_(std::move(name)),
      backend_(backend),
      speaker_(speaker),
      files_(folder),
      folder_path_(absolute_folder(folder)) {}

System::~System() = default;

void System::print_number(float v, bool line_end) { print(number_print(v), line_end); }

void System::present() {
  if (screen_.version() == presented_) return;
  backend_.present(screen_);
  presented_ = screen_.version();
}

void System::present_before_pause() {
  // Told to end, the answers go first: a terminal that has stopped reading
  // must not hold up the save.
  if (presented_ != kNeverPresented && !terminating_) present();
}

bool System::folder_removed() const {
  struct stat st {};
  // A removed folder that is still the current one is there without a name.
  if (::stat(folder().c_str(), &st) == 0) return st.st_nlink == 0;
  return errno == ENOENT || errno == ENOTDIR;
}

std::string System::inkey() {
  std::string k = backend_.read_key();
  if (caps_lock_ && k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') k[0] = static_cast<char>(k[0] - 'a' + 'A');
  return k;
}

std::string System::poll_key() {
  check_terminate();
  present();
  // The wait returns at once when a key is there already, so one look at
  // the input a tick is enough: an idle wait costs one wake-up a tick.
  backend_.wait_for_input(kTick);
  check_terminate();
  return inkey();
}

std::string System::wait_key() { return wait(*this, Wait<int>{}).key; }

double System::timer() { return std::floor(backend_.monotonic_seconds() * kTicksPerSecond) / kTicksPerSecond; }

std::string System::time_of_day() { return time_of_day(seconds_of_day()); }

double System::seconds_of_day() { return backend_.seconds_since_midnight(); }

std::string System::time_of_day(double seconds_of_day) {
  long s = static_cast<long>(seconds_of_day) % 86400;
  if (s < 0) s += 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

void System::tone(double hz, double ticks) {
  present();
  speaker_.tone(hz, ticks);
}

void System::beep() {
  present();
  speaker_.beep();
}

void System::handle(const Error& error) {
  if (!trap_ || trap_depth_ >= kMaxTrapDepth) {
    files_.close_all(/*discard_output=*/true);
    throw FatalError{error};
  }
  ++trap_depth_;
  TrapAction action;
  try {
    action = trap_(*this, error);
  } catch (...) {
    --trap_depth_;
    throw;
  }
  --trap_depth_;
  if (action == TrapAction::kEnd) {
    // An error ends the program: nothing half-written is committed.
    files_.close_all(/*discard_output=*/true);
    end_program(1);
  }
}

template <typename Op>
auto System::trapped(Op&& op) -> decltype(op()) {
  for (;;) {
    try {
      return op();
    } catch (const FileFailure& failure) {
      handle(failure.error);
    }
  }
}

void System::open(int number, std::string_view name, FileMode mode, Links links) {
  trapped([&] { files_.open(number, name, mode, links); });
}
bool System::at_end(int number) {
  return trapped([&] { return files_.at_end(number); });
}
std::string System::read_field(int number) {
  return trapped([&] { return files_.read_field(number); });
}
std::string System::read_line(int number) {
  return trapped([&] { return files_.read_line(number); });
}
void System::write_line(int number, std::string_view text) {
  trapped([&] { files_.write_line(number, text); });
}
void System::close(int number) {
  if (files_.committing(number)) present_before_pause();
  trapped([&] { files_.close(number); });
}
void System::discard(int number) {
  trapped([&] { files_.discard(number); });
}
void System::close_all() {
  if (files_.committing()) present_before_pause();
  trapped([&] { files_.close_all(); });
}

void System::start_program(std::string_view name) {
  for (;;) {
    close_all();
    present();
    int number = backend_.start_program(name, screen_);
    handle(Error{number, std::string(name), 0});
  }
}

void System::end_program(int status) {
  try {
    files_.close_all();
  } catch (const FileFailure&) {
    // Ending anyway: whatever could not be committed keeps its old content.
  }
  present();
  throw ProgramEnd{status};
}

void System::check_terminate() {
  int sig = backend_.terminate_requested();
  if (sig == 0 || terminating_) return;
  terminating_ = true;
  if (terminate_hook_) {
    // Nobody may be left to answer an error screen: failures here end the
    // program without the trap.
    ErrorTrap trap = std::move(trap_);
    trap_ = nullptr;
    try {
      terminate_hook_();
    } catch (const FatalError&) {
    } catch (const FileFailure&) {
    }
    trap_ = std::move(trap);
  }
  files_.close_all(/*discard_output=*/true);
  throw ProgramEnd{128 + sig};
}

}  // namespace rt
