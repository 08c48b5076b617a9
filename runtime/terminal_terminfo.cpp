// terminfo's database, read once at start. Kept apart, and included last,
// because <term.h> defines a macro for every capability name.
#include <cstring>
#include <string>

#include "terminal_writer.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace rt::term {

namespace {

// A string capability, or empty when the terminal has none. Padding
// ("$<5>") is for terminals at low baud rates: it is left out.
std::string string_cap(const char* name) {
  const char* s = ::tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      if (const char* end = std::strchr(p, '>')) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool flag_cap(const char* name) { return ::tigetflag(name) > 0; }

}  // namespace

bool load_terminfo(int fd, Capabilities& caps) {
  int status = 0;
  if (::setupterm(nullptr, fd, &status) != OK) return false;
  caps.cup = string_cap("cup");
  caps.hpa = string_cap("hpa");
  caps.vpa = string_cap("vpa");
  caps.cuf = string_cap("cuf");
  caps.cub = string_cap("cub");
  caps.cuf1 = string_cap("cuf1");
  caps.cub1 = string_cap("cub1");
  caps.cr = string_cap("cr");
  caps.sgr0 = string_cap("sgr0");
  caps.op = string_cap("op");
  caps.bold = string_cap("bold");
  caps.blink = string_cap("blink");
  caps.rev = string_cap("rev");
  caps.setaf = string_cap("setaf");
  caps.setab = string_cap("setab");
  caps.civis = string_cap("civis");
  caps.cnorm = string_cap("cnorm");
  caps.smcup = string_cap("smcup");
  caps.rmcup = string_cap("rmcup");
  caps.clear = string_cap("clear");
  caps.rmam = string_cap("rmam");
  caps.smam = string_cap("smam");
  caps.bel = string_cap("bel");
  caps.flash = string_cap("flash");
  caps.am = flag_cap("am");
  caps.xenl = flag_cap("xenl");
  caps.msgr = flag_cap("msgr");
  caps.colours = ::tigetnum("colors");
  caps.rgb = flag_cap("RGB");
  return true;
}

void unload_terminfo() {
  if (cur_term != nullptr) ::del_curterm(cur_term);
  cur_term = nullptr;
}

std::string expand(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  const char* s = ::tiparm(cap.c_str(), p1, p2);
  return s ? s : "";
}

}  // namespace rt::term
