// The floor of the benchmarks: about the least a curses program can do to
// show an 80 x 25 screen and wait for keys, a tick at a time. It draws one
// full screen (brown text on black, a cyan title bar) and waits; every key
// draws another full screen, so that a key-to-screen time can be measured
// against it; "q" ends.
//
//   trevanic-bench-floor [--clock BAR_SECONDS]
//
// With --clock it also draws, while it waits, what a timed question screen
// must change on its own: the time of day at row 3, column 69, each second,
// and an arrow on row 3 that moves left from column 41 to column 17 over
// BAR_SECONDS, a column at a time, then stays.
#include <curses.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The clock row's changes, drawn when due; true when something was drawn.
class ClockRow {
 public:
  explicit ClockRow(double bar_seconds) : bar_seconds_(bar_seconds) {}

  bool draw() {
    bool drawn = false;
    const double since = std::chrono::duration<double>(Clock::now() - start_).count();
    const int column = 40 - static_cast<int>(since / bar_seconds_ * 24.0);
    if (column >= 16 && column < arrow_) {
      arrow_ = column;
      mvaddstr(2, column, "<");
      drawn = true;
    }
    const std::time_t now = std::time(nullptr);
    if (now != shown_) {
      shown_ = now;
      std::tm local{};
      localtime_r(&now, &local);
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
      mvaddstr(2, 68, text);
      drawn = true;
    }
    return drawn;
  }

 private:
  double bar_seconds_;
  Clock::time_point start_ = Clock::now();
  int arrow_ = 41;
  std::time_t shown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double bar_seconds = 0;
  if (argc == 3 && std::string(argv[1]) == "--clock") bar_seconds = std::atof(argv[2]);
  if (argc != 1 && !(bar_seconds > 0)) {
    std::fprintf(stderr, "usage: trevanic-bench-floor [--clock BAR_SECONDS]\n");
    return 1;
  }
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  start_color();
  init_pair(1, 130, 16);
  init_pair(2, 16, 87);
  bkgdset(COLOR_PAIR(1));
  auto draw = [](char fill) {
    std::string row(80, fill);
    for (int r = 0; r < 25; ++r) mvaddnstr(r, 0, row.c_str(), 80);
    attron(COLOR_PAIR(2));
    mvaddstr(1, 27, " FLOOR ");
    attroff(COLOR_PAIR(2));
    mvaddstr(24, 0, "END");
    refresh();
  };
  char fill = '.';
  draw(fill);
  ClockRow clock(bar_seconds > 0 ? bar_seconds : 1);
  timeout(55);  // one tick of 1/18.2 s
  for (;;) {
    int c = getch();
    if (c == ERR) {
      if (bar_seconds > 0 && clock.draw()) refresh();
      continue;
    }
    if (c == 'q') break;
    fill = fill == 'z' ? 'a' : static_cast<char>(fill < 'a' ? 'a' : fill + 1);
    draw(fill);
  }
  endwin();
  return 0;
}
