// Turns the bytes a terminal sends into the keys of a PC keyboard (see
// keys.h): one character for an ordinary key, character 0 plus the PC scan
// code for an extended one.
//
// The terminal sends the arrows, Home, End, Page Up/Down, Insert, Delete
// and the function keys as escape sequences (xterm, vt220, the Linux
// console and rxvt each have their own forms), and Esc as a lone ESC byte.
// An ESC with nothing after it for the wait (25 ms unless told otherwise;
// the terminal sets it from ESCDELAY) is the Esc key. Anything the
// decoder does not know (an unknown sequence, a mouse report, a multi-byte
// UTF-8 character, a stray byte) becomes one key kUnknown, extended scan
// code 0, which every program refuses with its error tone; its bytes never
// arrive as keys of their own. The markers of a bracketed paste are
// dropped and the pasted text arrives as keys one by one.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class KeyDecoder {
 public:
  using Time = std::chrono::nanoseconds;
  // How long an incomplete sequence may wait for its next byte, unless told
  // otherwise.
  static constexpr Time kWait = std::chrono::milliseconds(25);
  // The wait of the terminal when ESCDELAY sets none: Esc still feels
  // immediate, and an arrow key split by a typical network delay is still
  // an arrow key.
  static constexpr Time kEscDelay = std::chrono::milliseconds(50);
  // How long after a sequence was cut off by the wait the rest of it is
  // still known as its rest, for the terminal.
  static constexpr Time kRestWait = std::chrono::milliseconds(500);
  static inline const std::string kUnknown{'\0', '\0'};
  // What is being swallowed of a sequence given up before its end; kIntro:
  // after an Esc given by the wait, the '[' or 'O' that would have made it
  // a sequence.
  enum class Skip { kNone, kCsi, kSs3, kString, kIntro };

  KeyDecoder() = default;
  // wait: as kWait. rest_wait: for how long after the wait cut a sequence
  // off (a lone ESC taken as Esc, or ESC [ taken as one unknown key) the
  // rest of it is dropped when it comes, so that it never arrives as keys
  // of its own; 0: what comes after the wait is typed anew.
  KeyDecoder(Time wait, Time rest_wait) : wait_(wait), rest_wait_(rest_wait) {}

  // The wait that a value of ESCDELAY asks for (milliseconds, 0 to 10000,
  // as ncurses reads it); kEscDelay when it is unset or not such a number.
  static Time esc_delay(const char* value);

  // Bytes that arrived at time now (any monotonic clock).
  void feed(std::string_view bytes, Time now);
  // The next whole key, or empty when none is complete at time now.
  std::string next(Time now);
  // True when a key can be taken at once.
  bool ready() const { return !keys_.empty(); }
  // When the bytes still waiting for the rest of their sequence will be
  // taken as they are (a lone ESC then is Esc); empty when none wait.
  std::optional<Time> deadline() const;
  // Forgets every byte and key not yet taken.
  void forget();

  // The keys and bytes not yet taken, as printable text, for the program
  // that runs next on the same terminal; empty when there are none.
  std::string hand_over() const;
  // Takes what hand_over gave, as if it had arrived at time now, before
  // anything read later. Text in any other form is dropped whole.
  void take_over(std::string_view text, Time now);

 private:
  void decode();
  void expire(Time now);
  std::size_t swallow(std::size_t at);

  Time wait_ = kWait;
  Time rest_wait_{0};
  std::string pending_;  // bytes not yet decoded: the start of a sequence
  Time last_{};          // arrival of the last pending byte
  std::deque<std::string> keys_;
  Skip skip_ = Skip::kNone;
  Time rest_until_ = Time::min();  // a skip set by the wait lasts until then
};

}  // namespace rt
