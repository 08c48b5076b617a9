// Benchmark of the Testing-Mode question screen of EXAM6A in a real
// pseudo-terminal, side by side with a floor program (a minimal ncurses
// program that draws one full screen and waits with a one-tick timeout):
//
//   - CPU seconds per minute and bytes sent to the terminal per second
//     while the question waits for a key with its clock and arrows moving;
//   - the time from a key (Enter in the after-answer wait) to the next
//     question fully drawn, its text file read included (every fifth
//     question reads one).
//
//   exam_wait [PROGRAM_DIR [SECONDS]]
//
// PROGRAM_DIR holds EXAM6A (default: $TREVANIC_PROGRAM_DIR, else the build's
// program folder, else "bin"); SECONDS is the length of each waiting window
// (default 60). The files the module reads are made in a temporary folder.
//
// The floor is the benchmarks' floor program ($TREVANIC_FLOOR, or the
// build's trevanic-bench-floor), which draws another full screen for every
// key.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// --- A program in a pseudo-terminal of 80 x 25. ---
class Pty {
 public:
  Pty(const std::vector<std::string>& argv, const fs::path& cwd) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("NO_COLOR");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }

  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
  }
  // Reads what comes within timeout_ms; false when nothing came.
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<std::size_t>(n));
    total_ += static_cast<std::size_t>(n);
    last_byte_ = Clock::now();
    return true;
  }
  // Reads until `text` has come (since the last clear), at most 10 s.
  bool wait_for(const std::string& text) {
    auto start = Clock::now();
    while (out_.find(text) == std::string::npos) {
      if (seconds_since(start) > 10) return false;
      read_some(50);
    }
    return true;
  }
  // Reads until nothing came for quiet_ms.
  void settle(int quiet_ms) {
    while (read_some(quiet_ms)) {
    }
  }
  // Reads for the given time.
  void pump(double seconds) {
    auto start = Clock::now();
    while (seconds_since(start) < seconds) read_some(100);
  }
  void clear() { out_.clear(); }
  std::size_t total() const { return total_; }
  Clock::time_point last_byte() const { return last_byte_; }

  double cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the name in parentheses; utime and stime are 14 and 15.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
  std::size_t total_ = 0;
  Clock::time_point last_byte_ = Clock::now();
};

struct Waiting {
  double cpu_per_minute = 0;
  double bytes_per_second = 0;
};

Waiting measure_wait(Pty& p, double seconds) {
  p.settle(300);
  const double cpu0 = p.cpu_seconds();
  const std::size_t bytes0 = p.total();
  p.pump(seconds);
  return {(p.cpu_seconds() - cpu0) * 60.0 / seconds, static_cast<double>(p.total() - bytes0) / seconds};
}

// Sends the key and returns the milliseconds until the last byte of the
// screen it brings (the end of the burst of output that follows it).
double key_to_drawn(Pty& p, const std::string& key) {
  p.settle(30);
  const auto sent = Clock::now();
  p.send(key);
  while (!p.read_some(1000)) {
  }
  p.settle(20);
  return std::chrono::duration<double, std::milli>(p.last_byte() - sent).count();
}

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
  for (int i = 0; i < 80; ++i) answers += "-\r\n";
  write_text(dir / "T6A", answers);
  for (int g = 0; g < 16; ++g) {
    std::string text;
    for (int n = 5 * g + 1; n <= 5 * g + 5; ++n) {
      const std::string num = std::to_string(n);
      text +=
          "Question " + num + " asks which of the five words below is closest in meaning to the word in capitals.\r\n";
      for (char l : std::string("ABCDE")) text += std::string("(") + l + ") a choice of question " + num + "\r\n";
      text += "A hint for question " + num + ", of about the length of a real hint line.\r\n";
      for (char l : std::string("ABCDE")) text += std::string("(") + l + ") why this is or is not the answer\r\n";
    }
    write_text(dir / ("SAT6A" + std::to_string(g)), text);
  }
  for (int d : {9, 5, 7, 10, 21, 22, 23}) write_text(dir / ("MESS6A" + std::to_string(d)), "0\r\n");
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

  const char* env_dir = getenv("TREVANIC_PROGRAM_DIR");
  const fs::path program_dir = argc > 1 ? fs::path(argv[1]) : fs::path(env_dir && *env_dir ? env_dir : kBuiltPrograms);
  const char* env_floor = getenv("TREVANIC_FLOOR");
  const fs::path named_floor = env_floor && *env_floor ? fs::path(env_floor) : fs::path(kBuiltFloor);
  const double window = argc > 2 ? std::atof(argv[2]) : 60.0;
  const fs::path exam = program_dir / "EXAM6A";
  if (!fs::exists(exam)) {
    std::fprintf(stderr, "exam_wait: no %s\n", exam.c_str());
    return 1;
  }
  if (named_floor.empty() || !fs::exists(named_floor)) {
    std::fprintf(stderr, "exam_wait: no floor program (set TREVANIC_FLOOR)\n");
    return 1;
  }
  char tmpl[] = "/tmp/exam-wait-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  make_files(work);
  const int questions = 30;

  // EXAM6A: menu, Testing Mode, then 30 questions answered and left with
  // Enter, then the wait at question 31 (60 seconds recommended: the arrows
  // move all through a window of up to a minute).
  Latency exam_latency;
  Waiting exam_wait;
  {
    Pty p({exam.string()}, work);
    if (!p.wait_for("Take test")) return 2;
    p.send("a");
    if (!p.wait_for("Testing Mode")) return 2;
    p.send("a");
    if (!p.wait_for("QUESTION")) return 2;
    std::vector<double> ms;
    for (int q = 1; q <= questions; ++q) {
      p.settle(50);
      p.clear();
      p.send("b");
      if (!p.wait_for("Next question")) return 3;
      ms.push_back(key_to_drawn(p, "\r"));
    }
    exam_latency = summarise(ms);
    exam_wait = measure_wait(p, window);
  }

  // The floor.
  Latency floor_latency;
  Waiting floor_wait;
  {
    Pty p({named_floor.string()}, work);
    if (!p.wait_for("FLOOR")) return 4;
    std::vector<double> ms;
    for (int i = 0; i < questions; ++i) ms.push_back(key_to_drawn(p, "x"));
    floor_latency = summarise(ms);
    floor_wait = measure_wait(p, window);
  }
  fs::remove_all(work);

  std::printf("Testing-Mode question screen of EXAM6A against the floor (%.0f s windows, %d keys)\n\n", window,
              questions);
  std::printf("Floor: %s\n\n", named_floor.c_str());
  std::printf("%-34s %14s %14s\n", "", "EXAM6A", "floor");
  std::printf("%-34s %14.4f %14.4f\n", "CPU seconds per minute, waiting", exam_wait.cpu_per_minute,
              floor_wait.cpu_per_minute);
  std::printf("%-34s %13.3f%% %13.3f%%\n", "share of one core, waiting", exam_wait.cpu_per_minute / 60 * 100,
              floor_wait.cpu_per_minute / 60 * 100);
  std::printf("%-34s %14.1f %14.1f\n", "bytes to the terminal per second", exam_wait.bytes_per_second,
              floor_wait.bytes_per_second);
  std::printf("%-34s %14.2f %14.2f\n", "key to screen drawn, median ms", exam_latency.median, floor_latency.median);
  std::printf("%-34s %14.2f %14.2f\n", "key to screen drawn, 90th pct ms", exam_latency.p90, floor_latency.p90);
  std::printf("%-34s %14.2f %14.2f\n", "key to screen drawn, max ms", exam_latency.max, floor_latency.max);
  std::printf(
      "\nTargets for EXAM6A: at most 0.3%% of a core and 25 bytes a second while waiting; "
      "a key to the next question drawn in under 5 ms.\n");
  const bool ok = exam_wait.cpu_per_minute / 60 <= 0.003 && exam_wait.bytes_per_second <= 25 && exam_latency.median < 5;
  std::printf("%s\n", ok ? "Targets met." : "Targets NOT met.");
  return ok ? 0 : 5;
}
