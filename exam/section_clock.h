// The clock of a section: its start, moved forward by what does not count
// against the section (reading directions, loading texts, drawing), and the
// moment the time bar of the question on screen was drawn. Testing Mode
// takes it once per section; Learning Mode times each question by itself.
#pragma once

#include "runtime/system.h"

namespace exam {

inline constexpr int kTimeLimitMinutes = 30;

class SectionClock {
 public:
  explicit SectionClock(rt::System& sys) : sys_(sys) {}

  // The time now, in whole ticks.
  double now() { return sys_.timer(); }
  // Seconds of the section so far.
  double elapsed() { return now() - start_; }
  // Starts the clock now; `unless_running` keeps one that runs already.
  void take(bool unless_running) {
    if (unless_running && running_) return;
    start_ = now();
    running_ = true;
  }
  // The section is over: the next one takes a clock of its own.
  void stop() { running_ = false; }
  // Time since `from` does not count against the section.
  void leave_out_since(double from) { start_ += now() - from; }

  // The time bar was drawn now.
  void bar_drawn() { bar_start_ = elapsed(); }
  // Section seconds when the time bar was drawn.
  double bar_start() const { return bar_start_; }

  // Whether a section of `elapsed` seconds has used up its time. The clock
  // is in whole ticks: the margin only absorbs rounding.
  static bool used_up(double elapsed) { return elapsed >= kTimeLimitMinutes * 60.0 - 1e-6; }

 private:
  rt::System& sys_;
  double start_ = 0;
  bool running_ = false;
  double bar_start_ = 0;
};

}  // namespace exam
