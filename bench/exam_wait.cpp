// Benchmark of the Testing-Mode question screen of EXAM6A in a real
// pseudo-terminal, side by side with floor programs (a minimal ncurses
// program that draws one full screen and waits with a one-tick timeout),
// all waiting at the same time:
//
//   - bytes sent to the terminal per second and CPU while question 1 waits
//     for a key: in its first 20 seconds, while the time-bar arrows move,
//     and separately after its bar has run out (25 seconds), when only the
//     clock changes;
//   - the time from a key (Enter in the after-answer wait) to the next
//     question fully drawn, its text file read included (every fifth
//     question reads one);
//   - the save of each answer, which comes after the answer is drawn: the
//     time from the answer drawn to the answer file renamed into place;
//   - the keep of an attempt in HISTORY before a new one replaces it
//     (Learning Mode chosen over timed answers, and Y): the time from the Y
//     to question 1 drawn, with no HISTORY, with one of 100,000 lines
//     (about 80 MB) ending in an attempt of the pair, and with 100,000
//     lines of the other pair only (read from the end to its start), each
//     in fresh runs of EXAM6A taken in turn; and the module's peak memory.
//
//   exam_wait [PROGRAM_DIR [SECONDS]]
//   exam_wait --keep [PROGRAM_DIR [RUNS]]   (the keep of an attempt only)
//
// PROGRAM_DIR holds EXAM6A (default: $TREVANIC_PROGRAM_DIR, else the build's
// program folder, else "bin"); SECONDS is how long the question screen is
// watched (default 60; more than 25 for a measure after the bar). The files
// the module reads are made in a temporary folder.
//
// The floor is the benchmarks' floor program ($TREVANIC_FLOOR, or the
// build's trevanic-bench-floor), which draws another full screen for every
// key. Two run beside the module: the still floor, which draws nothing
// while it waits, and the floor with a clock row (--clock), which draws
// what the question screen must change while it waits: the time of day
// each second and the bar's arrow a column at a time. Each costs the
// wake-ups of a tick; the clock row adds what its writes to the terminal
// cost, which no wait can save. The CPU target is against the floor with
// the clock row; the still floor's figures show what those writes cost.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "facts/test_two.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// --- A program in a pseudo-terminal of 80 x 25. ---
class Pty {
 public:
  // program must be an absolute path: the child changes into cwd first.
  Pty(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& args = {}) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
      std::perror("exam_wait: forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      // Whatever goes wrong here is told on the terminal, where the parent
      // reads it and reports it.
      if (chdir(cwd.c_str()) != 0) {
        std::fprintf(stderr, "cannot change into %s: %s\n", cwd.c_str(), std::strerror(errno));
        _exit(126);
      }
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("NO_COLOR");
      const std::string path = program.string();
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      std::fprintf(stderr, "cannot run %s: %s\n", path.c_str(), std::strerror(errno));
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("exam_wait: write");
  }
  // Reads what comes within timeout_ms; false when nothing came. Once the
  // program has ended and its terminal closed (EIO or end of file), nothing
  // more is read and every call returns false at once.
  bool read_some(int timeout_ms) {
    if (ended_) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      ended_ = true;
      return false;
    }
    if (n < 0) return false;
    out_.append(buf, static_cast<std::size_t>(n));
    total_ += static_cast<std::size_t>(n);
    last_byte_ = Clock::now();
    return true;
  }
  // Reads until `text` has come (since the last clear), at most 10 s; false
  // at once when the program ends first.
  bool wait_for(const std::string& text) {
    const auto start = Clock::now();
    while (out_.find(text) == std::string::npos) {
      if (ended_ || seconds_since(start) > 10) return false;
      read_some(50);
    }
    return true;
  }
  // Reads until nothing came for quiet_ms.
  void settle(int quiet_ms) {
    while (read_some(quiet_ms)) {
    }
  }
  // Reads until the given time.
  void pump_until(Clock::time_point end) {
    while (!ended_ && Clock::now() < end) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      read_some(static_cast<int>(std::clamp<long long>(left, 1, 100)));
    }
  }
  void clear() { out_.clear(); }
  bool ended() const { return ended_; }
  std::size_t total() const { return total_; }
  Clock::time_point last_byte() const { return last_byte_; }

  // Why the program stopped answering: its exit and its last words.
  std::string why() {
    std::string what;
    if (!status_) {
      int st = 0;
      if (waitpid(pid_, &st, ended_ ? 0 : WNOHANG) == pid_) status_ = st;
    }
    if (!status_)
      what = "it is still running";
    else if (WIFEXITED(*status_))
      what = "it ended with status " + std::to_string(WEXITSTATUS(*status_));
    else if (WIFSIGNALED(*status_))
      what = std::string("it was killed by signal ") + strsignal(WTERMSIG(*status_));
    std::string tail = out_.substr(out_.size() > 400 ? out_.size() - 400 : 0);
    // Only the printable part: the rest is screen control.
    std::erase_if(tail, [](char c) { return (c < ' ' && c != '\n') || c == 127; });
    if (!tail.empty()) what += "; it wrote: " + tail;
    return what;
  }

  // The program's peak resident memory so far, in kB (0 when unknown).
  long peak_kb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return 0;
  }

  double cpu_seconds() const {
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
  std::size_t total_ = 0;
  bool ended_ = false;
  std::optional<int> status_;
  Clock::time_point last_byte_ = Clock::now();
};

[[noreturn]] void fail(Pty& p, const std::string& what) {
  std::fprintf(stderr, "exam_wait: %s: %s\n", what.c_str(), p.why().c_str());
  std::exit(2);
}

// Question 1's time-bar arrows move for its recommended seconds; the first
// 20 seconds are surely within them.
constexpr double kArrowsSeconds = 20;
constexpr double kBarSeconds = test_two::k6A.blocks[0].seconds;
static_assert(kBarSeconds > kArrowsSeconds);

struct Window {
  double seconds = 0;
  double cpu_per_minute = 0;
  double bytes_per_second = 0;
};

// What the program does from now until end.
Window measure_until(Pty& p, Clock::time_point end) {
  const auto start = Clock::now();
  const double cpu0 = p.cpu_seconds();
  const std::size_t bytes0 = p.total();
  p.pump_until(end);
  Window w;
  w.seconds = seconds_since(start);
  if (w.seconds <= 0) return w;
  w.cpu_per_minute = (p.cpu_seconds() - cpu0) * 60.0 / w.seconds;
  w.bytes_per_second = static_cast<double>(p.total() - bytes0) / w.seconds;
  return w;
}

struct Waiting {
  Window moving;  // the first 20 s after the screen was drawn
  Window after;   // from 25 s to the end of the watch
};

// A screen drawn at `drawn` left waiting for a key until `seconds` after.
Waiting measure_wait(Pty& p, Clock::time_point drawn, double seconds) {
  const auto at = [drawn](double s) {
    return drawn + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  p.settle(200);  // the rest of the screen itself
  Waiting w;
  w.moving = measure_until(p, at(kArrowsSeconds));
  p.pump_until(at(kBarSeconds));
  if (seconds > kBarSeconds) w.after = measure_until(p, at(seconds));
  return w;
}

// Sends the key and returns the milliseconds until the last byte of the
// screen it brings (the end of the burst of output that follows it); empty
// when nothing came within 10 s or the program ended.
std::optional<double> key_to_drawn(Pty& p, const std::string& key) {
  p.settle(30);
  const auto sent = Clock::now();
  p.send(key);
  while (!p.read_some(1000)) {
    if (p.ended() || seconds_since(sent) > 10) return std::nullopt;
  }
  p.settle(20);
  return std::chrono::duration<double, std::milli>(p.last_byte() - sent).count();
}

// The moments the answer file was renamed into place: the end of each
// save. A thread of its own reads the events as they come, so that each is
// timed when it happens.
class SaveWatch {
 public:
  explicit SaveWatch(const fs::path& dir) {
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO) >= 0)
      reader_ = std::thread([this] { read_events(); });
  }
  ~SaveWatch() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
  }
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  // The first save that ended after `after`, waiting at most 2 s for it.
  std::optional<Clock::time_point> first_after(Clock::time_point after) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        for (const Clock::time_point t : saved_)
          if (t > after) return t;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

 private:
  void read_events() {
    alignas(inotify_event) char buf[4096];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const auto at = Clock::now();
      const ssize_t n = read(fd_, buf, sizeof buf);
      for (char* e = buf; n > 0 && e < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(e);
        if (ev->len > 0 && std::string(ev->name) == "T6A") {
          std::lock_guard<std::mutex> lock(mu_);
          saved_.push_back(at);
        }
        e += sizeof(inotify_event) + ev->len;
      }
    }
  }

  int fd_ = -1;
  std::thread reader_;
  std::mutex mu_;
  std::vector<Clock::time_point> saved_;
  std::atomic<bool> stop_{false};
};

struct Latency {
  double median = 0, p90 = 0, max = 0;
};

Latency summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Latency l;
  if (ms.empty()) return l;
  l.median = ms[ms.size() / 2];
  l.p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
  l.max = ms.back();
  return l;
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The files EXAM6A reads: a fresh answer file, question texts of about the
// bundled length, and directions without pages.
void make_files(const fs::path& dir) {
  std::string answers;
  const test_two::Pair& pair = test_two::k6A;
  for (int i = 0; i < pair.question_count(); ++i) answers += "-\r\n";
  write_text(dir / "T6A", answers);
  for (int g = 0; g < pair.groups(); ++g) {
    std::string text;
    for (int n = test_two::kGroupSize * g + 1; n <= test_two::kGroupSize * (g + 1); ++n) {
      const std::string num = std::to_string(n);
      text +=
          "Question " + num + " asks which of the five words below is closest in meaning to the word in capitals.\r\n";
      for (char l : std::string("ABCDE")) text += std::string("(") + l + ") a choice of question " + num + "\r\n";
      text += "A hint for question " + num + ", of about the length of a real hint line.\r\n";
      for (char l : std::string("ABCDE")) text += std::string("(") + l + ") why this is or is not the answer\r\n";
    }
    write_text(dir / ("SAT6A" + std::to_string(g)), text);
  }
  for (const test_two::Block& b : pair.blocks) write_text(dir / ("MESS6A" + std::to_string(b.directions)), "0\r\n");
}

// --- The keep of an attempt, with and without a large HISTORY ---

// A line of HISTORY as the test module writes it.
std::string history_line(const test_two::Pair& pair, const test_two::Pair& other, char letter) {
  const auto records = [](int n, char c) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + "\"" + c + "\"";
    return out + "]";
  };
  std::string sections = "[";
  for (std::size_t i = 0; i < 2; ++i)
    sections += std::string(i ? "," : "") + "{\"section\":" + std::to_string(pair.sections[i].number) +
                ",\"right\":0,\"wrong\":0,\"omitted\":" + std::to_string(pair.sections[i].questions) + "}";
  return "{\"time\":\"2026-12-24 09:35:12\",\"pair\":\"" + std::string(pair.code) +
         "\",\"answers\":" + records(pair.question_count(), letter) + ",\"sections\":" + sections +
         "],\"verbal\":200,\"math\":200,\"other_pair\":\"" + std::string(other.code) +
         "\",\"other_answers\":" + records(other.question_count(), '-') + "}\n";
}

// 100,000 lines: both pairs in turn, ending in an attempt of 6A unlike the
// answer file's; or the other pair only.
void write_history(const fs::path& path, bool both_pairs) {
  const std::string a = history_line(test_two::k6A, test_two::k6B, 'E');
  const std::string b = history_line(test_two::k6B, test_two::k6A, 'C');
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < 50000; ++i) out << b << (both_pairs ? a : b);
}

struct Keeps {
  std::vector<double> save_ms;  // the Y sent to question 1 drawn
  long peak_kb = 0;             // the module's peak memory, the largest of the runs
};

// One run of EXAM6A over an answer file of timed answers (no clock file
// says otherwise), so that there is an attempt to keep: Take test, Learning
// Mode, and Y to its question whether to replace them.
void keep_run(const fs::path& exam, const fs::path& work, Keeps& into) {
  std::string answers;
  for (int i = 0; i < test_two::k6A.question_count(); ++i) answers += "B\r\n";
  write_text(work / "T6A", answers);
  std::error_code ec;
  fs::remove(work / "T6A.CLK", ec);
  Pty p(exam, work);
  if (!p.wait_for("Take test")) fail(p, "EXAM6A did not show its menu");
  p.send("a");
  if (!p.wait_for("Learning Mode")) fail(p, "EXAM6A did not offer Learning Mode");
  p.send("b");
  if (!p.wait_for("[Y/N]")) fail(p, "EXAM6A did not ask before replacing the timed answers");
  p.settle(100);
  p.clear();
  const auto sent = Clock::now();
  p.send("y");
  if (!p.wait_for("QUESTION")) fail(p, "EXAM6A did not go on into Learning Mode");
  p.settle(20);
  into.save_ms.push_back(std::chrono::duration<double, std::milli>(p.last_byte() - sent).count());
  into.peak_kb = std::max(into.peak_kb, p.peak_kb());
}

// The keep of an attempt in fresh runs, the three kinds of HISTORY taken
// in turn so that the machine's drift falls on each alike. Prints the
// figures to out; true when the large history's median is within 1.2 times the
// median without one.
bool measure_keep(const fs::path& exam, const fs::path& work, int runs, std::FILE* out) {
  const fs::path history = work / "HISTORY";
  const fs::path large = work / "history-large", other = work / "history-other";
  write_history(large, true);
  write_history(other, false);
  std::error_code ec;
  Keeps none, with_large, with_other;
  for (int i = 0; i < runs; ++i) {
    fs::remove(history, ec);
    keep_run(exam, work, none);
    fs::copy_file(large, history, fs::copy_options::overwrite_existing, ec);
    keep_run(exam, work, with_large);
    fs::copy_file(other, history, fs::copy_options::overwrite_existing, ec);
    keep_run(exam, work, with_other);
  }
  const auto size_mb = static_cast<double>(fs::file_size(large, ec)) / (1 << 20);
  fs::remove(history, ec);
  fs::remove(large, ec);
  fs::remove(other, ec);
  const Latency n = summarise(none.save_ms), l = summarise(with_large.save_ms), o = summarise(with_other.save_ms);
  std::fprintf(out, "\nThe keep of an attempt in HISTORY (the Y to question 1 drawn), %d fresh runs each\n\n", runs);
  std::fprintf(out, "%-44s %10s %10s %10s %10s\n", "HISTORY", "median ms", "90th ms", "max ms", "peak kB");
  std::fprintf(out, "%-44s %10.2f %10.2f %10.2f %10ld\n", "none", n.median, n.p90, n.max, none.peak_kb);
  char name[80];
  std::snprintf(name, sizeof name, "100,000 lines (%.0f MB)", size_mb);
  std::fprintf(out, "%-44s %10.2f %10.2f %10.2f %10ld\n", name, l.median, l.p90, l.max, with_large.peak_kb);
  std::fprintf(out, "%-44s %10.2f %10.2f %10.2f %10ld\n", "100,000 lines of the other pair only", o.median, o.p90,
               o.max, with_other.peak_kb);
  const double ratio = n.median > 0 ? l.median / n.median : 0;
  std::fprintf(out, "median with 100,000 lines against none: %.2f times (target: within 1.2)\n", ratio);
  return ratio <= 1.2;
}

}  // namespace

#ifdef TREVANIC_BUILT_PROGRAMS
constexpr const char* kBuiltPrograms = TREVANIC_BUILT_PROGRAMS;
#else
constexpr const char* kBuiltPrograms = "bin";
#endif
#ifdef TREVANIC_FLOOR
constexpr const char* kBuiltFloor = TREVANIC_FLOOR;
#else
constexpr const char* kBuiltFloor = "";
#endif

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const bool keep_only = argc > 1 && std::string(argv[1]) == "--keep";
  if (keep_only) {
    --argc;
    ++argv;
  }

  const char* env_dir = getenv("TREVANIC_PROGRAM_DIR");
  const fs::path program_dir = argc > 1 ? fs::path(argv[1]) : fs::path(env_dir && *env_dir ? env_dir : kBuiltPrograms);
  const char* env_floor = getenv("TREVANIC_FLOOR");
  const fs::path named_floor = env_floor && *env_floor ? fs::path(env_floor) : fs::path(kBuiltFloor);
  const double watch = argc > 2 && !keep_only ? std::atof(argv[2]) : 60.0;
  const int runs = argc > 2 && keep_only ? std::atoi(argv[2]) : 15;
  if (argc > 3 || !(watch > kArrowsSeconds) || runs < 1) {
    std::fprintf(stderr,
                 "usage: exam_wait [PROGRAM_DIR [SECONDS]], SECONDS more than %.0f\n"
                 "       exam_wait --keep [PROGRAM_DIR [RUNS]]\n",
                 kArrowsSeconds);
    return 1;
  }
  // Absolute before anything starts: the programs run in the work folder.
  std::error_code ec;
  const fs::path exam = fs::absolute(program_dir / "EXAM6A", ec);
  if (ec || !fs::exists(exam)) {
    std::fprintf(stderr, "exam_wait: no %s\n", (program_dir / "EXAM6A").c_str());
    return 1;
  }
  const fs::path floor = named_floor.empty() ? fs::path() : fs::absolute(named_floor, ec);
  if (floor.empty() || ec || !fs::exists(floor)) {
    std::fprintf(stderr, "exam_wait: no floor program (set TREVANIC_FLOOR)\n");
    return 1;
  }
  char tmpl[] = "/tmp/exam-wait-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("exam_wait: mkdtemp");
    return 1;
  }
  const fs::path work = tmpl;
  make_files(work);
  if (keep_only) {
    const bool met = measure_keep(exam, work, runs, stdout);
    std::error_code rm;
    fs::remove_all(work, rm);
    std::printf("%s\n", met ? "Target met." : "Target NOT met.");
    return met ? 0 : 5;
  }
  const int questions = 30;

  // EXAM6A: menu, Testing Mode, question 1 watched while it waits, then 30
  // questions answered and left with Enter.
  Latency exam_latency;
  Waiting exam_wait;
  // Each answer: key to the answer drawn, and from then to the answer in
  // the file.
  std::vector<double> answer_ms, save_ms;
  // The floor waits beside the module, in the same seconds: whatever else
  // the machine does then weighs on both alike.
  Latency floor_latency;
  Waiting floor_wait;
  Waiting clock_floor_wait;
  Pty beside_floor(floor, work);
  if (!beside_floor.wait_for("FLOOR")) fail(beside_floor, "the floor did not draw its screen");
  char bar[32];
  std::snprintf(bar, sizeof bar, "%g", kBarSeconds);
  {
    Pty p(exam, work);
    if (!p.wait_for("Take test")) fail(p, "EXAM6A did not show its menu");
    p.send("a");
    if (!p.wait_for("Testing Mode")) fail(p, "EXAM6A did not offer Testing Mode");
    p.send("a");
    if (!p.wait_for("QUESTION")) fail(p, "EXAM6A did not show question 1");
    const auto shown = Clock::now();
    // Its bar starts with question 1's.
    Pty clock_floor(floor, work, {"--clock", bar});
    if (!clock_floor.wait_for("FLOOR")) fail(clock_floor, "the floor with a clock row did not draw its screen");
    std::thread beside([&] { floor_wait = measure_wait(beside_floor, shown, watch); });
    std::thread beside_clock([&] { clock_floor_wait = measure_wait(clock_floor, shown, watch); });
    exam_wait = measure_wait(p, shown, watch);
    beside.join();
    beside_clock.join();
    std::vector<double> ms;
    SaveWatch saves(work);
    for (int q = 1; q <= questions; ++q) {
      p.settle(50);
      p.clear();
      const auto sent = Clock::now();
      p.send("b");
      if (!p.wait_for("Next question")) fail(p, "EXAM6A did not take answer " + std::to_string(q));
      p.settle(20);
      const auto saved = saves.first_after(sent);
      if (!saved) fail(p, "EXAM6A did not save answer " + std::to_string(q));
      answer_ms.push_back(std::chrono::duration<double, std::milli>(p.last_byte() - sent).count());
      save_ms.push_back(std::chrono::duration<double, std::milli>(*saved - p.last_byte()).count());
      const auto drawn = key_to_drawn(p, "\r");
      if (!drawn) fail(p, "EXAM6A did not show question " + std::to_string(q + 1));
      ms.push_back(*drawn);
    }
    exam_latency = summarise(ms);
  }
  // Printed after the question screen's figures.
  char* first_save_text = nullptr;
  std::size_t first_save_size = 0;
  std::FILE* first_save_out = open_memstream(&first_save_text, &first_save_size);
  const bool first_save_met = measure_keep(exam, work, runs, first_save_out);
  std::fclose(first_save_out);

  // The floor's keys.
  {
    std::vector<double> ms;
    for (int i = 0; i < questions; ++i) {
      const auto drawn = key_to_drawn(beside_floor, "x");
      if (!drawn) fail(beside_floor, "the floor did not draw after a key");
      ms.push_back(*drawn);
    }
    floor_latency = summarise(ms);
  }
  fs::remove_all(work, ec);

  std::printf("Testing-Mode question screen of EXAM6A against the floor (watched %.0f s, %d keys)\n\n", watch,
              questions);
  std::printf("Floor: %s\n\n", floor.c_str());
  std::printf("%-44s %14s %14s %14s\n", "", "EXAM6A", "clock floor", "still floor");
  // The module's CPU while it waits against the floors' in the same run.
  const auto ratio = [](const Window& e, const Window& f) {
    return f.cpu_per_minute > 0 ? e.cpu_per_minute / f.cpu_per_minute : 0.0;
  };
  const auto window_rows = [&](const std::string& name, const Window& e, const Window& c, const Window& f) {
    std::printf("%s\n", name.c_str());
    std::printf("  %-42s %14.1f %14.1f %14.1f\n", "bytes to the terminal per second", e.bytes_per_second,
                c.bytes_per_second, f.bytes_per_second);
    std::printf("  %-42s %14.4f %14.4f %14.4f\n", "CPU seconds per minute", e.cpu_per_minute, c.cpu_per_minute,
                f.cpu_per_minute);
    std::printf("  %-42s %13.3f%% %13.3f%% %13.3f%%\n", "share of one core", e.cpu_per_minute / 60 * 100,
                c.cpu_per_minute / 60 * 100, f.cpu_per_minute / 60 * 100);
    std::printf("  %-42s %13.2fx %13.2fx\n", "EXAM6A's CPU against the floor", ratio(e, c), ratio(e, f));
    std::printf("  %-42s %28.2fx\n", "the clock floor's against the still floor", ratio(c, f));
  };
  window_rows("waiting, first 20 s (the time-bar arrows moving)", exam_wait.moving, clock_floor_wait.moving,
              floor_wait.moving);
  const bool after = watch > kBarSeconds;
  if (after) {
    char name[80];
    std::snprintf(name, sizeof name, "waiting, %.0f to %.0f s (the bar has run out)", kBarSeconds, watch);
    window_rows(name, exam_wait.after, clock_floor_wait.after, floor_wait.after);
  }
  std::printf("%-44s %14.2f %14.2f\n", "key to screen drawn, median ms", exam_latency.median, floor_latency.median);
  std::printf("%-44s %14.2f %14.2f\n", "key to screen drawn, 90th pct ms", exam_latency.p90, floor_latency.p90);
  std::printf("%-44s %14.2f %14.2f\n", "key to screen drawn, max ms", exam_latency.max, floor_latency.max);
  const Latency answer = summarise(answer_ms);
  const Latency save = summarise(save_ms);
  std::printf("%-44s %14.2f\n", "answer key to answer drawn, median ms", answer.median);
  std::printf("%-44s %14.2f\n", "added save time after the answer, median ms", save.median);
  std::printf("%-44s %14.2f\n", "added save time after the answer, max ms", save.max);
  std::fputs(first_save_text, stdout);
  std::free(first_save_text);
  std::printf(
      "\nTargets for EXAM6A: at most 25 bytes a second while the arrows move and 8 after; at most 0.3%% of a "
      "core while waiting, and at most 1.2 times the CPU of the floor with a clock row in each window; a key to the "
      "next question "
      "drawn in under 5 ms; the keep of an attempt with 100,000 lines of HISTORY within 1.2 times that with none.\n");
  const auto cpu_ok = [&](const Window& e, const Window& f) {
    return e.cpu_per_minute / 60 <= 0.003 && ratio(e, f) <= 1.2;
  };
  const bool ok =
      exam_wait.moving.bytes_per_second <= 25 && cpu_ok(exam_wait.moving, clock_floor_wait.moving) &&
      (!after || (exam_wait.after.bytes_per_second <= 8 && cpu_ok(exam_wait.after, clock_floor_wait.after))) &&
      exam_latency.median < 5 && first_save_met;
  std::printf("%s\n", ok ? "Targets met." : "Targets NOT met.");
  return ok ? 0 : 5;
}
