// What the System needs below it: a place to show the screen, keys, a
// monotonic clock, the wall clock and program starts. Two implementations:
// the terminal (terminal.cpp) and the headless one for tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen.h"

namespace rt {

class Backend {
 public:
  virtual ~Backend() = default;

  // Makes the display show the screen; sends only what changed.
  virtual void present(const Screen& screen) = 0;
  // The next key if one is waiting (see keys.h), else empty. Never waits.
  virtual std::string read_key() = 0;
  // Blocks until input may be there, a signal came, or max_seconds passed.
  virtual void wait_for_input(double max_seconds) = 0;
  // Seconds from a monotonic source: never jumps, never goes back.
  virtual double monotonic_seconds() = 0;
  // Lets seconds pass (a tone sounding).
  virtual void sleep(double seconds) = 0;
  // Seconds since local midnight, wall clock, for the time-of-day text.
  virtual double seconds_since_midnight() = 0;
  // Signal number of a pending request to terminate (SIGHUP, SIGTERM,
  // SIGQUIT, SIGINT), else 0.
  virtual int terminate_requested() = 0;
  // Replaces the running program with the named one from the programs'
  // folder. Returns only on failure, with the error number; the headless
  // backend records the start and throws ProgramStart.
  virtual int start_program(std::string_view name, const Screen& last_screen) = 0;
  // Restores the display to what it was before the program started.
  virtual void shutdown() = 0;
  virtual void ring_bell() = 0;
  // The extended-time factor the program was handed (1, 1.5 or 2); it goes
  // on to the programs it starts.
  virtual double time_factor() const { return 1.0; }
};

}  // namespace rt
