// Benchmark of the menus in a real pseudo-terminal (a libvterm screen), side
// by side with the floor program in the same run:
//
//   - HUB6 waiting at its main menu: CPU seconds per minute and bytes sent
//     to the terminal per second;
//   - the time from Enter in GREET6 to HUB6's menu fully drawn (the program
//     start between them included), against the floor's time from its
//     start to its first screen.
//
//   trevanic-bench [--programs DIR] [--seconds N] [--runs N]
//
// DIR holds GREET6 and HUB6 (default: the build's program folder); N
// seconds is the length of each waiting window (default 10); runs is how
// many starts and hops are timed (default 20). TREVANIC_SOUND, when set,
// is passed on to the programs. Targets: a waiting menu sends nothing and
// uses at most 0.2% of a core; the hop takes at most 1.5 times the floor's
// start-to-first-screen time. The exit status is 5 when a target is missed.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vtdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double cpu_seconds(pid_t pid) {
  clockid_t clock;
  timespec ts{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Stats {
  double median = 0, min = 0, max = 0;
};

Stats stats(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.min = v.front();
  s.max = v.back();
  return s;
}

struct Waiting {
  double cpu_per_minute = 0;
  double bytes_per_second = 0;
};

Waiting measure_waiting(vt::Terminal& t, double seconds) {
  t.settle(300ms);
  double cpu0 = cpu_seconds(t.pid());
  std::size_t bytes0 = t.bytes_received();
  t.pump(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
  double cpu1 = cpu_seconds(t.pid());
  return {(cpu1 - cpu0) * 60.0 / seconds, static_cast<double>(t.bytes_received() - bytes0) / seconds};
}

bool floor_drawn(const vt::Terminal& t) { return t.text_at(25, 1, 3) == "END" && t.text_at(2, 28, 7) == " FLOOR "; }
bool menu_drawn(const vt::Terminal& t) {
  return t.text_at(2, 28, 11) == " Main Menu " && t.text_at(12, 28, 10) == "[Esc] Quit";
}
bool title_drawn(const vt::Terminal& t) { return t.text_at(24, 23, 10) == "[Esc] Quit"; }

void make_work(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(fs::path(TREVANIC_SOURCE) / "data"))
    fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "trevanic-bench: %s\n", what.c_str());
  std::exit(1);
}

// Waits for the screen `drawn` tells; when it does not come, ends the run
// with what became of the program.
void expect(vt::Terminal& t, bool (*drawn)(const vt::Terminal&), const std::string& what) {
  if (t.wait_for(drawn)) return;
  std::string why = "it is still running, showing:\n" + t.screen_text();
  if (!t.running()) {
    const int st = *t.wait_exit();
    if (WIFEXITED(st) && WEXITSTATUS(st) == 126)
      why = "it could not change into the work folder";
    else if (WIFEXITED(st) && WEXITSTATUS(st) == 127)
      why = "it could not be started";
    else if (WIFEXITED(st))
      why = "it ended with status " + std::to_string(WEXITSTATUS(st)) + ", showing:\n" + t.screen_text();
    else
      why = "it was killed by a signal";
  }
  die(what + ": " + why);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path programs = TREVANIC_BUILT_PROGRAMS;
  double seconds = 10;
  int runs = 20;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--programs" && i + 1 < argc)
      programs = argv[++i];
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else
      die("usage: trevanic-bench [--programs DIR] [--seconds N] [--runs N]");
  }
  if (seconds <= 0 || runs <= 0) die("--seconds and --runs must be positive");
  // Absolute before anything starts: the programs run in the work folder.
  programs = fs::absolute(programs);
  const std::string floor = fs::absolute(TREVANIC_FLOOR).string();
  for (const char* p : {"GREET6", "HUB6"})
    if (!fs::exists(programs / p)) die((programs / p).string() + " is missing; build it first");
  if (!fs::exists(floor)) die(floor + " is missing; build it first");

  std::string tmpl = (fs::temp_directory_path() / "trevanic-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) die("cannot make a temporary folder");
  fs::path work = tmpl;
  make_work(work);
  auto options = vt::Options().in(work);
  if (const char* sound = std::getenv("TREVANIC_SOUND"))
    options.environment(vt::with(vt::standard_environment(), "TREVANIC_SOUND", sound));

  // Start to first screen: the floor, and HUB6 started directly.
  std::vector<double> floor_start, hub_start, hop;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    vt::Terminal f({floor}, options);
    expect(f, floor_drawn, "the floor did not draw its screen");
    floor_start.push_back(ms_since(t0));
    f.type("q");
    f.wait_exit();

    t0 = Clock::now();
    vt::Terminal h({(programs / "HUB6").string()}, options);
    expect(h, menu_drawn, "HUB6 did not draw its menu");
    hub_start.push_back(ms_since(t0));
    h.key(VTERM_KEY_ESCAPE);
    h.wait_exit();

    // Enter in GREET6 to HUB6's menu drawn.
    vt::Terminal g({(programs / "GREET6").string()}, options);
    expect(g, title_drawn, "GREET6 did not draw its title screen");
    g.settle(50ms);
    t0 = Clock::now();
    g.key(VTERM_KEY_ENTER);
    expect(g, menu_drawn, "HUB6 did not follow GREET6");
    hop.push_back(ms_since(t0));
    g.key(VTERM_KEY_ESCAPE);
    g.wait_exit();
  }

  // Waiting: HUB6 at its menu and the floor, each for the same window.
  vt::Terminal h({(programs / "HUB6").string()}, options);
  expect(h, menu_drawn, "HUB6 did not draw its menu");
  Waiting hub_wait = measure_waiting(h, seconds);
  vt::Terminal f({floor}, options);
  expect(f, floor_drawn, "the floor did not draw its screen");
  Waiting floor_wait = measure_waiting(f, seconds);

  Stats fs_ = stats(floor_start), hs = stats(hub_start), hp = stats(hop);
  std::printf("TREVANIC menu benchmark: %d runs, waiting windows of %.0f s, programs in %s\n\n", runs, seconds,
              programs.c_str());
  std::printf("%-44s %14s %14s\n", "", "HUB6", "floor");
  std::printf("%-44s %14.4f %14.4f\n", "waiting: CPU seconds per minute", hub_wait.cpu_per_minute,
              floor_wait.cpu_per_minute);
  std::printf("%-44s %13.3f%% %13.3f%%\n", "waiting: share of one core", hub_wait.cpu_per_minute / 60 * 100,
              floor_wait.cpu_per_minute / 60 * 100);
  std::printf("%-44s %14.1f %14.1f\n", "waiting: bytes sent per second", hub_wait.bytes_per_second,
              floor_wait.bytes_per_second);
  std::printf("%-44s %14.2f %14.2f\n", "start to first screen, ms (median)", hs.median, fs_.median);
  std::printf("%-44s %14.2f %14.2f\n", "start to first screen, ms (min)", hs.min, fs_.min);

  // The hop against the floor's start, side by side.
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("\nEnter in GREET6 to HUB6's menu drawn, beside the floor's start to its first screen\n");
  std::printf("%-44s %14s %14s %8s\n", "", "GREET6->HUB6", "floor start", "ratio");
  std::printf("%-44s %14.2f %14.2f %8.2f\n", "  median, ms", hp.median, fs_.median, ratio(hp.median, fs_.median));
  std::printf("%-44s %14.2f %14.2f %8.2f\n", "  min, ms", hp.min, fs_.min, ratio(hp.min, fs_.min));
  std::printf("%-44s %14.2f %14.2f %8.2f\n", "  max, ms", hp.max, fs_.max, ratio(hp.max, fs_.max));

  const bool hop_ok = ratio(hp.median, fs_.median) <= 1.5;
  const bool quiet = hub_wait.bytes_per_second == 0;
  const bool idle = hub_wait.cpu_per_minute / 60 <= 0.002;
  std::printf("\nhop / floor start (median): %.2f (target at most 1.5)\n", ratio(hp.median, fs_.median));
  std::printf("waiting menu: %s, %s\n", quiet ? "sends nothing" : "SENDS BYTES",
              idle ? "within 0.2% of a core" : "ABOVE 0.2% of a core");
  const bool ok = hop_ok && quiet && idle;
  std::printf("%s\n", ok ? "Targets met." : "Targets NOT met.");

  std::error_code ec;
  fs::remove_all(work, ec);
  return ok ? 0 : 5;
}
