// Benchmark of a class on one host: N students, each an EXAM6A in a
// pseudo-terminal of its own and a working folder of its own, at the
// Testing-Mode question screen, each answering a question every few
// seconds (a letter, then Enter to the next question) for SECONDS:
//
//   - the CPU share of one core per student over the watch;
//   - the proportional memory (PSS, shared pages split among the processes
//     that map them) per student, at the end of the watch;
//   - the time from a key to its screen drawn (the last byte of the output
//     that shows it), median, 99th percentile and max over every key;
//   - whether every answer reached its answer file.
//
//   class N SECONDS [PROGRAM_DIR]
//
// PROGRAM_DIR holds EXAM6A (default: $TREVANIC_PROGRAM_DIR, else the
// build's program folder). The files are made in a temporary folder, the
// question texts once and linked into each student's folder. Exit status 5
// when a target is missed.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "facts/test_two.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Seconds between a student's answers, and from an answer to its Enter.
constexpr double kPeriod = 4.0;
constexpr double kToEnter = 1.5;
// A screen is drawn when its marker has come and then nothing for this long.
constexpr double kQuietMs = 5.0;
// Section 1 has 45 questions: no student goes past it.
constexpr int kMostAnswers = 40;

// Question q's lead: one letter repeated, a different one from its
// neighbours', so that every cell of it changes and it is sent whole.
char lead_letter(int q) { return static_cast<char>('a' + q % 26); }
std::string marker_of(int q) { return std::string(30, lead_letter(q)); }
char answer_of(int student, int q) { return "ABCD"[(student + q) % 4]; }

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The texts EXAM6A reads, once: question lines of about the bundled
// length, directions without pages.
void make_texts(const fs::path& dir) {
  const test_two::Pair& pair = test_two::k6A;
  for (int g = 0; g < pair.groups(); ++g) {
    std::string text;
    for (int n = test_two::kGroupSize * g + 1; n <= test_two::kGroupSize * (g + 1); ++n) {
      text += std::string(38, lead_letter(n)) + "\r\n";
      for (char l : std::string("ABCDE"))
        text += std::string("(") + l + ") a choice of question " + std::to_string(n) + "\r\n";
      text += "A hint for the question, of about the length of a real hint line.\r\n";
      for (char l : std::string("ABCDE")) text += std::string("(") + l + ") why this is or is not the answer\r\n";
    }
    write_text(dir / ("SAT6A" + std::to_string(g)), text);
  }
  for (const test_two::Block& b : pair.blocks) write_text(dir / ("MESS6A" + std::to_string(b.directions)), "0\r\n");
}

struct Student {
  int index = 0;
  fs::path folder;
  pid_t pid = -1;
  int master = -1;
  std::string tail;  // the output since the last key, at most kTail bytes kept
  enum class Step { kMenu, kMode, kFirst, kReady, kAnswer, kNext, kDone, kFailed } step = Step::kMenu;
  int question = 1;  // the question on the screen
  int answered = 0;  // answers sent and drawn
  Clock::time_point sent{}, seen{}, last_byte{}, due{};
  bool marker_seen = false;
  std::string why;
};

constexpr std::size_t kTail = 8192;

void start(Student& s, const fs::path& exam) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  s.pid = forkpty(&s.master, nullptr, nullptr, &ws);
  if (s.pid < 0) {
    std::perror("class: forkpty");
    std::exit(1);
  }
  if (s.pid == 0) {
    if (chdir(s.folder.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
    const std::string path = exam.string();
    char* args[] = {const_cast<char*>(path.c_str()), nullptr};
    execv(args[0], args);
    _exit(127);
  }
  fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
  fcntl(s.master, F_SETFD, FD_CLOEXEC);
}

void send(Student& s, const std::string& key, Clock::time_point now) {
  s.tail.clear();
  s.marker_seen = false;
  s.sent = now;
  if (write(s.master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
    s.step = Student::Step::kFailed;
    s.why = "a key could not be sent";
  }
}

// Reads what the student's terminal has; false when it has ended.
bool drain(Student& s, Clock::time_point now) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(s.master, buf, sizeof buf);
    if (n > 0) {
      s.tail.append(buf, static_cast<std::size_t>(n));
      if (s.tail.size() > kTail) s.tail.erase(0, s.tail.size() - kTail);
      s.last_byte = now;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;
  }
}

double cpu_seconds(pid_t pid) {
  clockid_t clock;
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Kilobytes of proportional memory, from /proc/PID/smaps_rollup.
double pss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Pss:")) return std::atof(line.c_str() + 4);
  return 0;
}

}  // namespace

#ifdef TREVANIC_BUILT_PROGRAMS
constexpr const char* kBuiltPrograms = TREVANIC_BUILT_PROGRAMS;
#else
constexpr const char* kBuiltPrograms = "bin";
#endif

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const int n = argc > 1 ? std::atoi(argv[1]) : 0;
  const double watch = argc > 2 ? std::atof(argv[2]) : 0;
  if (argc < 3 || argc > 4 || n < 1 || n > 2000 || !(watch >= 10)) {
    std::fprintf(stderr, "usage: class N SECONDS [PROGRAM_DIR]   (N 1-2000, SECONDS at least 10)\n");
    return 1;
  }
  const char* env_dir = getenv("TREVANIC_PROGRAM_DIR");
  const fs::path program_dir = argc > 3 ? fs::path(argv[3]) : fs::path(env_dir && *env_dir ? env_dir : kBuiltPrograms);
  std::error_code ec;
  const fs::path exam = fs::absolute(program_dir / "EXAM6A", ec);
  if (ec || !fs::exists(exam)) {
    std::fprintf(stderr, "class: no %s\n", (program_dir / "EXAM6A").c_str());
    return 1;
  }
  char tmpl[] = "/tmp/trevanic-class-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("class: mkdtemp");
    return 1;
  }
  const fs::path work = tmpl;
  const fs::path texts = work / "texts";
  fs::create_directory(texts);
  make_texts(texts);
  std::string fresh;
  for (int i = 0; i < test_two::k6A.question_count(); ++i) fresh += "-\r\n";

  std::vector<Student> students(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Student& s = students[static_cast<std::size_t>(i)];
    s.index = i;
    s.folder = work / ("student" + std::to_string(i + 1));
    fs::create_directory(s.folder);
    for (const auto& e : fs::directory_iterator(texts)) fs::create_hard_link(e.path(), s.folder / e.path().filename());
    write_text(s.folder / "T6A", fresh);
  }

  const int ep = epoll_create1(EPOLL_CLOEXEC);
  const auto watch_fd = [&](Student& s) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &s;
    epoll_ctl(ep, EPOLL_CTL_ADD, s.master, &ev);
  };
  std::vector<double> latencies;
  bool measuring = false;
  // One turn of the loop: reads what came, moves each student on.
  const auto turn = [&](int timeout_ms) {
    epoll_event events[256];
    const int got = epoll_wait(ep, events, 256, timeout_ms);
    const auto now = Clock::now();
    for (int k = 0; k < got; ++k) {
      Student& s = *static_cast<Student*>(events[k].data.ptr);
      if (!drain(s, now) && s.step != Student::Step::kFailed && s.step != Student::Step::kDone) {
        s.step = Student::Step::kFailed;
        s.why = "its program ended";
        epoll_ctl(ep, EPOLL_CTL_DEL, s.master, nullptr);
      }
      if (!s.marker_seen) {
        const std::string marker = s.step == Student::Step::kMenu     ? "Take test"
                                   : s.step == Student::Step::kMode   ? "Testing Mode"
                                   : s.step == Student::Step::kAnswer ? "Next question"
                                   : s.step == Student::Step::kFirst || s.step == Student::Step::kNext
                                       ? marker_of(s.question)
                                       : std::string();
        if (!marker.empty() && s.tail.find(marker) != std::string::npos) {
          s.marker_seen = true;
          s.seen = now;
        }
      }
    }
    for (Student& s : students) {
      if (!s.marker_seen || ms_between(s.last_byte, now) < kQuietMs) continue;
      s.marker_seen = false;
      switch (s.step) {
        case Student::Step::kMenu:
          s.step = Student::Step::kMode;
          send(s, "a", now);
          break;
        case Student::Step::kMode:
          s.step = Student::Step::kFirst;
          send(s, "a", now);
          break;
        case Student::Step::kFirst:
          s.step = Student::Step::kReady;
          break;
        case Student::Step::kAnswer:
          if (measuring) latencies.push_back(ms_between(s.sent, s.last_byte));
          ++s.answered;
          s.step = Student::Step::kReady;
          s.due = s.sent + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kToEnter));
          s.tail.clear();
          s.question = -s.question;  // Enter is due next
          break;
        case Student::Step::kNext:
          if (measuring) latencies.push_back(ms_between(s.sent, s.last_byte));
          s.step = Student::Step::kReady;
          s.tail.clear();
          break;
        default:
          break;
      }
    }
  };
  const auto failed = [&]() {
    return std::any_of(students.begin(), students.end(),
                       [](const Student& s) { return s.step == Student::Step::kFailed; });
  };

  // Into the question screen, a batch at a time.
  const auto started = Clock::now();
  constexpr int kBatch = 20;
  for (int first = 0; first < n; first += kBatch) {
    const int last = std::min(n, first + kBatch);
    for (int i = first; i < last; ++i) {
      start(students[static_cast<std::size_t>(i)], exam);
      watch_fd(students[static_cast<std::size_t>(i)]);
    }
    const auto begun = Clock::now();
    while (std::any_of(students.begin() + first, students.begin() + last, [](const Student& s) {
      return s.step != Student::Step::kReady && s.step != Student::Step::kFailed;
    })) {
      if (std::chrono::duration<double>(Clock::now() - begun).count() > 60) break;
      turn(5);
    }
  }
  for (Student& s : students)
    if (s.step != Student::Step::kReady && s.step != Student::Step::kFailed) {
      s.step = Student::Step::kFailed;
      s.why = "it did not reach the question screen";
    }
  const double start_seconds = std::chrono::duration<double>(Clock::now() - started).count();

  // The watch: each answers every kPeriod seconds, the starts spread over
  // one period.
  const auto window_start = Clock::now();
  const auto at = [&](double seconds) {
    return window_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  };
  for (Student& s : students) s.due = at(kPeriod * s.index / n);
  std::vector<double> cpu0(students.size());
  for (std::size_t i = 0; i < students.size(); ++i) cpu0[i] = cpu_seconds(students[i].pid);
  measuring = true;
  const auto window_end = at(watch);
  while (Clock::now() < window_end) {
    const auto now = Clock::now();
    for (Student& s : students) {
      if (s.step != Student::Step::kReady || now < s.due) continue;
      if (s.question < 0) {  // the answer is drawn: on to the next question
        s.question = -s.question + 1;
        s.step = Student::Step::kNext;
        const auto answered_at = s.sent;
        send(s, "\r", now);
        s.due = answered_at + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kPeriod));
      } else if (s.answered < kMostAnswers) {
        s.step = Student::Step::kAnswer;
        send(s, std::string(1, static_cast<char>(answer_of(s.index, s.question) - 'A' + 'a')), now);
      }
    }
    turn(1);
  }
  const double window = std::chrono::duration<double>(Clock::now() - window_start).count();
  double cpu = 0, pss = 0;
  int alive = 0;
  for (std::size_t i = 0; i < students.size(); ++i) {
    if (students[i].step == Student::Step::kFailed) continue;
    cpu += cpu_seconds(students[i].pid) - cpu0[i];
    pss += pss_kb(students[i].pid);
    ++alive;
  }
  measuring = false;
  // The keys still on their way finish.
  const auto settle_end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < settle_end && std::any_of(students.begin(), students.end(), [](const Student& s) {
           return s.step == Student::Step::kAnswer || s.step == Student::Step::kNext;
         }))
    turn(5);

  // Every answer drawn is in its file.
  int whole = 0, answers = 0;
  std::string first_missing;
  for (Student& s : students) {
    answers += s.answered;
    std::ifstream in(s.folder / "T6A", std::ios::binary);
    std::vector<std::string> records;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      records.push_back(line);
    }
    bool ok =
        s.step != Student::Step::kFailed && records.size() == static_cast<std::size_t>(test_two::k6A.question_count());
    for (int q = 1; ok && q <= s.answered; ++q)
      ok = records[static_cast<std::size_t>(q - 1)] == std::string(1, answer_of(s.index, q));
    if (ok) {
      ++whole;
    } else if (first_missing.empty()) {
      first_missing = s.folder.filename().string() + (s.why.empty() ? ": an answer is not in its file" : ": " + s.why);
    }
  }
  for (Student& s : students) kill(s.pid, SIGTERM);
  for (Student& s : students) {
    int st = 0;
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (waitpid(s.pid, &st, WNOHANG) == 0 && Clock::now() < until) usleep(1000);
    if (waitpid(s.pid, &st, WNOHANG) == 0) {
      kill(s.pid, SIGKILL);
      waitpid(s.pid, &st, 0);
    }
    close(s.master);
  }
  close(ep);
  fs::remove_all(work, ec);

  std::sort(latencies.begin(), latencies.end());
  const auto pct = [&](double p) {
    return latencies.empty() ? 0.0
                             : latencies[std::min(latencies.size() - 1,
                                                  static_cast<std::size_t>(p * static_cast<double>(latencies.size())))];
  };
  const double share = alive > 0 ? cpu / window / alive * 100 : 0;
  const double pss_mb = alive > 0 ? pss / alive / 1024 : 0;
  std::printf(
      "A class of %d students on one host: EXAM6A at the Testing-Mode question screen, an answer every "
      "%.0f s (a letter, then Enter %.1f s later), watched %.0f s\n\n",
      n, kPeriod, kToEnter, window);
  std::printf("%-46s %10.1f s\n", "all students at their question screens in", start_seconds);
  std::printf("%-46s %10.3f%%\n", "CPU per student, share of one core", share);
  std::printf("%-46s %10.3f%%\n", "CPU of the whole class, share of one core", share * alive);
  std::printf("%-46s %10.2f MB\n", "proportional memory (PSS) per student", pss_mb);
  std::printf("%-46s %10zu\n", "keys timed", latencies.size());
  std::printf("%-46s %10.2f ms\n", "key to screen drawn, median", pct(0.5));
  std::printf("%-46s %10.2f ms\n", "key to screen drawn, 99th percentile", pct(0.99));
  std::printf("%-46s %10.2f ms\n", "key to screen drawn, max", latencies.empty() ? 0.0 : latencies.back());
  std::printf("%-46s %6d of %d (%d answers)\n", "answer files holding every answer", whole, n, answers);
  if (!first_missing.empty()) std::printf("first student short: %s\n", first_missing.c_str());
  std::printf(
      "\nTargets: at most 0.25%% of a core and 1 MB PSS per student, key to screen under 2 ms at the 99th "
      "percentile, every answer in its file.\n");
  const bool ok = !failed() && share <= 0.25 && pss_mb <= 1.0 && pct(0.99) < 2.0 && whole == n && answers > 0;
  std::printf("%s\n", ok ? "Targets met." : "Targets NOT met.");
  return ok ? 0 : 5;
}
