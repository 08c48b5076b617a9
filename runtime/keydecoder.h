// Turns the bytes a terminal sends into the keys of a PC keyboard (see
// keys.h): one character for an ordinary key, character 0 plus the PC scan
// code for an extended one.
//
// The terminal sends the arrows, Home, End, Page Up/Down, Insert, Delete
// and the function keys as escape sequences (xterm, vt220, the Linux
// console and rxvt each have their own forms), and Esc as a lone ESC byte.
// An ESC with nothing after it for 25 ms is the Esc key. Anything the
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
  // How long an incomplete sequence may wait for its next byte.
  static constexpr Time kWait = std::chrono::milliseconds(25);
  static inline const std::string kUnknown{'\0', '\0'};
  // What is being swallowed of a sequence given up before its end.
  enum class Skip { kNone, kCsi, kSs3, kString };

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

 private:
  void decode();
  void expire(Time now);
  std::size_t swallow(std::size_t at);

  std::string pending_;  // bytes not yet decoded: the start of a sequence
  Time last_{};          // arrival of the last pending byte
  std::deque<std::string> keys_;
  Skip skip_ = Skip::kNone;
};

}  // namespace rt
