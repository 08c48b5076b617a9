// The PC speaker: tones of a frequency and a length in clock ticks, and the
// standard beep. A tone lasts its length: the caller waits while it sounds.
#pragma once

#include <functional>
#include <memory>

namespace rt {

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr double kTick = 1.0 / kTicksPerSecond;

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds hz for ticks clock ticks (1/18.2 s each) and returns when done.
  virtual void tone(double hz, double ticks) = 0;
  virtual void beep() = 0;
};

// Tones that ring the terminal bell: the beep and the short tones by which
// the programs refuse a key or report an error (100 and 200 Hz); the others
// stay silent. Every tone still lasts its length.
class BellSpeaker final : public Speaker {
 public:
  // bell rings the terminal bell; wait(seconds) lets the time pass.
  BellSpeaker(std::function<void()> bell, std::function<void(double)> wait);
  void tone(double hz, double ticks) override;
  void beep() override;

 private:
  std::function<void()> bell_;
  std::function<void(double)> wait_;
};

// No sound at all; tones still last their length.
class SilentSpeaker final : public Speaker {
 public:
  explicit SilentSpeaker(std::function<void(double)> wait) : wait_(std::move(wait)) {}
  void tone(double hz, double ticks) override;
  void beep() override {}

 private:
  std::function<void(double)> wait_;
};

}  // namespace rt
