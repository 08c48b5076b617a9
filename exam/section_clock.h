// The clock of a section: its start, moved forward by what does not count
// against the section (reading directions, loading texts, drawing), and the
// moment the time bar of the question on screen was drawn. Testing Mode
// takes it once per section; Learning Mode times each question by itself.
// A section has 30 minutes times the run's extended-time factor.
#pragma once

#include "runtime/system.h"

namespace exam {

inline constexpr int kTimeLimitMinutes = 30;

class SectionClock {
 public:
  explicit SectionClock(rt::System& sys) : sys_(sys) {}

  // The section's time: the usual 30 minutes times factor.
  void set_time_factor(double factor) { limit_ = kTimeLimitMinutes * 60.0 * factor; }
  double limit() const { return limit_; }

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
  // Starts the clock now as if `used` seconds had gone already: a section
  // resumed with the time it had left.
  void take_used(double used) {
    start_ = now() - used;
    running_ = true;
  }
  bool running() const { return running_; }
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
  bool used_up(double elapsed) const { return elapsed >= limit_ - 1e-6; }

 private:
  rt::System& sys_;
  double start_ = 0;
  bool running_ = false;
  double bar_start_ = 0;
  double limit_ = kTimeLimitMinutes * 60.0;
};

}  // namespace exam
