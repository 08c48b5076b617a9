// What the terminal is sent, made smaller on the way: colour and attribute
// changes (SGR) and the G0 character set are sent only when a character is
// about to be drawn in them, and only when they differ from what the
// terminal already has. curses resets the attributes at the end of every
// update and sets them again at the start of the next one; for a clock row
// that changes one digit a second that doubles the bytes sent. Sequences
// that paint with the background (erasing, scrolling) see the attributes
// first, as they would have without the filter.
#pragma once

#include <string>
#include <string_view>

namespace rt {

class SgrCoalescer {
 public:
  // The bytes to send for in. With final, whatever attributes are pending
  // are sent too (curses has ended: the terminal must be left as curses
  // meant to leave it).
  std::string filter(std::string_view in, bool final);

 private:
  struct State {
    bool known = true;
    unsigned attrs = 0;  // bit n: SGR attribute n (1 bold ... 9 strike)
    std::string fg, bg;  // the SGR parameters that set them, "" for default
    char g0 = 'B';
    friend bool operator==(const State&, const State&) = default;
  };
  void apply_sgr(std::string_view params, std::string_view raw, std::string& out);
  void flush(std::string& out);
  static std::string encode(const State& s, const State& from);

  static State unknown() {
    State s;
    s.known = false;
    return s;
  }

  State emitted_ = unknown();  // unknown until we have set it ourselves
  State pending_;
  std::string carry_;  // an escape sequence cut off at the end of a chunk
};

}  // namespace rt
