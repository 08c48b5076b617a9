#include "speaker.h"

namespace rt {

BellSpeaker::BellSpeaker(std::function<void()> bell, std::function<void(double)> wait)
    : bell_(std::move(bell)), wait_(std::move(wait)) {}

void BellSpeaker::tone(double hz, double ticks) {
  // The refusal (200 Hz) and error (100 Hz) tones must be heard: a key was
  // not taken. The others (clicks, the low wrong-answer tone) are told by
  // what the screen shows as well, and a bell for each would be noise.
  if (hz == 100 || hz == 200) bell_();
  wait_(ticks * kTick);
}

void BellSpeaker::beep() { bell_(); }

void SilentSpeaker::tone(double, double ticks) { wait_(ticks * kTick); }

}  // namespace rt
