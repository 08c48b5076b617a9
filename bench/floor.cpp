// The floor of the benchmarks: about the least a curses program can do to
// show an 80 x 25 screen and wait for keys, a tick at a time. It draws one
// full screen (brown text on black, a cyan title bar) and waits; every key
// draws another full screen, so that a key-to-screen time can be measured
// against it; "q" ends.
#include <curses.h>

#include <clocale>
#include <string>

int main() {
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
  timeout(55);  // one tick of 1/18.2 s
  for (;;) {
    int c = getch();
    if (c == ERR) continue;
    if (c == 'q') break;
    fill = fill == 'z' ? 'a' : static_cast<char>(fill < 'a' ? 'a' : fill + 1);
    draw(fill);
  }
  endwin();
  return 0;
}
