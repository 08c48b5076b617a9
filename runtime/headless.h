// The headless backend: the same program code runs in-process with a
// scripted keyboard, a fake clock that advances a tick per poll, recorded
// tones and recorded program starts, and the screen to assert on.
//
//   rt::Headless h(dir);                 // dir holds the answer/text files
//   h.keys("A").key(rt::key::kUpKey, 5.0).key("\r");
//   rt::Outcome out = h.run(menus::hub6);
//   EXPECT_EQ(out.started, "EXAM6A");
//   EXPECT_EQ(h.screen().text_at(2, 28, 11), " Main Menu ");
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend.h"
#include "errors.h"
#include "screen.h"
#include "speaker.h"
#include "system.h"

namespace rt {

struct Sound {
  double hz = 0;     // 0 for the beep
  double ticks = 0;  // 0 for the beep
  double at = 0;     // fake time when it began
  bool beep = false;
  friend bool operator==(const Sound&, const Sound&) = default;
};

struct Outcome {
  enum class Kind {
    kStarted,  // started another program (see started)
    kEnded,    // ended (see status)
    kFatal,    // an error with no trap installed (see error)
    kIdle,     // still waiting for a key when the script ran out
  };
  Kind kind = Kind::kIdle;
  std::string started;
  int status = 0;
  Error error;
};

class Headless {
 public:
  explicit Headless(std::filesystem::path folder = ".");
  ~Headless();

  // Adds a key that arrives delay seconds (fake time) after the previous
  // key was read (after the start for the first one).
  Headless& key(std::string k, double delay = 0);
  // Each character a key of its own, one right after the other.
  Headless& keys(std::string_view chars);
  // Adds a key that arrives at fake time t (seconds since the start).
  Headless& key_at(std::string k, double t);
  // When the script has run out, asks responder for the next key, with the
  // screen as the program has drawn it; an empty answer lets a tick pass.
  // A test can so drive a program by what it shows.
  Headless& respond(std::function<std::string(const Screen&)> responder);
  // How long (fake seconds) the program may wait for a key after the
  // script ran out before run() stops it as idle; 5 s unless set.
  Headless& idle_limit(double seconds);
  // Only these programs can be started; others fail with error 53. All
  // seven can be started unless this is called.
  Headless& programs(std::set<std::string> names);
  // The next `times` starts of the named program fail with error number.
  Headless& fail_start(std::string name, int number, int times = 1);
  // Delivers a request to terminate (e.g. SIGHUP) at fake time t.
  Headless& terminate_at(double t, int signal);
  // The wall clock at fake time 0, seconds since midnight (10:00:00 unless set).
  Headless& wall_clock(double seconds_since_midnight);
  // The extended-time factor the program is handed (1 unless set).
  Headless& time_factor(double factor);
  // Runs a program (a fresh System each run) until it starts another
  // program, ends, fails or waits idle.
  Outcome run(const std::function<void(System&)>& program, std::string name = "TEST");

  const Screen& screen() const { return shown_; }
  // The screen as the program had drawn it when each key was read.
  const std::vector<Screen>& screens_at_keys() const { return at_keys_; }
  const std::vector<Sound>& sounds() const { return sounds_; }
  double now() const { return now_; }
  // Keys of the script not yet read.
  std::size_t keys_left() const { return script_.size() - next_; }
  // Polls of the keyboard so far (each a wait of at most a tick).
  long polls() const { return polls_; }
  // Number of present() calls that found the screen changed.
  long presents() const { return presents_; }

 private:
  class Backend;
  class Speaker;
  struct Scripted {
    std::string key;
    double delay = 0;
    std::optional<double> at;
  };
  double due(std::size_t i) const;

  System* system_ = nullptr;

  std::filesystem::path folder_;
  std::vector<Scripted> script_;
  std::size_t next_ = 0;
  double last_read_ = 0;
  double idle_limit_ = 5.0;
  std::function<std::string(const Screen&)> responder_;
  std::optional<std::set<std::string>> programs_;
  struct StartFailure {
    std::string name;
    int number;
    int times;
  };
  std::vector<StartFailure> start_failures_;
  std::optional<std::pair<double, int>> terminate_;
  double wall_ = 10 * 3600.0;
  double time_factor_ = 1.0;
  double now_ = 0;
  long polls_ = 0;
  long presents_ = 0;
  Screen shown_;
  std::vector<Screen> at_keys_;
  std::vector<Sound> sounds_;
};

// Thrown by the headless backend when the script ran out and the program
// kept waiting (Outcome::Kind::kIdle).
struct HeadlessIdle {};

}  // namespace rt
