// A small program on the terminal backend for the end-to-end tests of the
// backend itself: what it draws and what it reads can be told apart from
// any program's own logic.
//
//   probe keys      shows every key it reads, as hex, one per row; "q" ends
//   probe glyphs    all 256 characters, 32 a row from row 1; any key ends
//   probe colours   each foreground on 0, each background under 15, a
//                   blinking row, the cursor shown at row 20, column 10
//   probe crash     "x" crashes (SIGSEGV), "q" ends
//   probe start P   Enter starts program P (no trap: the platform's report)
//   probe tone      each key sounds the error tone; "q" ends
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/terminal.h"

namespace {

std::string hex(const std::string& k) {
  std::string s;
  char buf[4];
  for (unsigned char c : k) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

void keys(rt::System& sys) {
  sys.color(7, 0);
  sys.cls();
  sys.locate(1, 1);
  sys.print("KEYS");
  std::vector<std::string> seen;
  for (;;) {
    std::string k = sys.wait_key();
    if (k == "q") {
      sys.cls();
      sys.end_program(0);
    }
    seen.push_back(hex(k));
    sys.locate(1, 1);
    sys.print("KEYS " + std::to_string(seen.size()) + "   ");
    // The last 20 keys, rows 3-22.
    std::size_t first = seen.size() > 20 ? seen.size() - 20 : 0;
    for (std::size_t i = first; i < seen.size(); ++i) {
      sys.locate(3 + static_cast<int>(i - first), 1);
      std::string line = seen[i];
      line.resize(30, ' ');
      sys.print(line);
    }
  }
}

void glyphs(rt::System& sys) {
  sys.color(7, 0);
  sys.cls();
  for (int c = 0; c < 256; ++c) {
    sys.locate(1 + c / 32, 1 + c % 32);
    sys.print(std::string(1, static_cast<char>(c)));
  }
  sys.locate(10, 1);
  sys.print("GLYPHS");
  sys.wait_key();
  sys.cls();
  sys.end_program(0);
}

void colours(rt::System& sys) {
  sys.color(7, 0);
  sys.cls();
  for (int fg = 0; fg < 16; ++fg) {
    sys.color(fg, 0);
    sys.locate(1, 1 + fg);
    sys.print("F");
  }
  for (int bg = 0; bg < 16; ++bg) {
    sys.color(15, bg);
    sys.locate(2, 1 + bg);
    sys.print("B");
  }
  sys.color(6 + 16, 0);
  sys.locate(3, 1);
  sys.print("BLINK");
  sys.color(0, 0);
  sys.locate(4, 1);
  sys.print("HIDDEN");
  sys.color(7, 0);
  sys.locate(5, 1);
  sys.print("COLOURS");
  sys.locate(20, 10, 1);
  sys.wait_key();
  sys.color(7, 0);
  sys.cls();
  sys.end_program(0);
}

void crash(rt::System& sys) {
  sys.color(7, 0);
  sys.cls();
  sys.locate(1, 1);
  sys.print("CRASH");
  for (;;) {
    std::string k = sys.wait_key();
    if (k == "x") ::raise(SIGSEGV);
    if (k == "q") sys.end_program(0);
  }
}

void tone(rt::System& sys) {
  sys.color(7, 0);
  sys.cls();
  sys.locate(1, 1);
  sys.print("TONE");
  int n = 0;
  for (;;) {
    std::string k = sys.wait_key();
    if (k == "q") sys.end_program(0);
    sys.tone(100, 0.2);
    sys.locate(2, 1);
    sys.print(std::to_string(++n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "keys";
  std::string target = argc > 2 ? argv[2] : "";
  return rt::run_in_terminal("PROBE", argc, argv, [&](rt::System& sys) {
    if (mode == "glyphs") return glyphs(sys);
    if (mode == "colours") return colours(sys);
    if (mode == "crash") return crash(sys);
    if (mode == "tone") return tone(sys);
    if (mode == "start") {
      sys.color(7, 0);
      sys.cls();
      sys.locate(1, 1);
      sys.print("START " + target);
      for (;;)
        if (sys.wait_key() == "\r") sys.start_program(target);
    }
    keys(sys);
  });
}
