/*
 * Runs a program in-process against a fake clock, a scripted keyboard and a recording speaker. The
 * nested backend and speaker keep no state of their own: they read and change the Headless object,
 * which run() hands them by reference. Time moves when the program waits for input, sleeps or
 * plays a tone. A program start or an idle stop leaves the program as an exception, which run()
 * turns into an Outcome. The clock, the script position and the recordings carry over from one run
 * to the next.
 */
#include "headless.h"

#include <cmath>

namespace rt {

class Headless::Backend final : public rt::Backend {
 public:
  explicit Backend(Headless& h) : h_(h) {}

  void present(const Screen& screen) override {
    h_.shown_ = screen;
    ++h_.presents_;
  }

  std::string read_key() override {
    // The answer joins the script with delay 0, so it is due at once and is read below like a
    // scripted key.
    if (h_.next_ >= h_.script_.size() && h_.responder_ && h_.system_) {
      std::string k = h_.responder_(h_.system_->screen());
      if (!k.empty()) h_.key(std::move(k));
    }
    // The small tolerance keeps a key from coming a poll late when summed waits land just under
    // its due time.
    if (h_.next_ >= h_.script_.size() || h_.due(h_.next_) > h_.now_ + 1e-9) return {};
    if (h_.system_) h_.at_keys_.push_back(h_.system_->screen());
    h_.last_read_ = h_.now_;
    return h_.script_[h_.next_++].key;
  }

  void wait_for_input(double max_seconds) override {
    ++h_.polls_;
    // A key still to come, however far off, holds back the idle stop. With the script used up, the
    // last read at 2.0 and a limit of 5, the first poll at 7.0 or later throws.
    if (h_.next_ < h_.script_.size()) {
      if (h_.due(h_.next_) <= h_.now_ + 1e-9) return;
    } else if (h_.now_ - h_.last_read_ >= h_.idle_limit_) {
      throw HeadlessIdle{};
    }
    h_.now_ += max_seconds;
  }

  double monotonic_seconds() override { return h_.now_; }
  void sleep(double seconds) override { h_.now_ += seconds; }
  // Wraps at midnight: a wall clock of 86390 plus 20 fake seconds gives 10.
  double seconds_since_midnight() override { return std::fmod(h_.wall_ + h_.now_, 86400.0); }

  int terminate_requested() override {
    if (h_.terminate_ && h_.now_ + 1e-9 >= h_.terminate_->first) return h_.terminate_->second;
    return 0;
  }

  int start_program(std::string_view name, const Screen& last_screen) override {
    // Planned failures come before the check of known names, and a match uses up one of its times.
    for (auto& f : h_.start_failures_)
      if (f.name == name && f.times > 0) {
        --f.times;
        return f.number;
      }
    if (h_.programs_ && !h_.programs_->count(std::string(name))) return kFileNotFound;
    h_.shown_ = last_screen;
    throw ProgramStart{std::string(name)};
  }

  void shutdown() override {}
  void ring_bell() override {}
  double time_factor() const override { return h_.time_factor_; }

 private:
  Headless& h_;
};

class Headless::Speaker final : public rt::Speaker {
 public:
  explicit Speaker(Headless& h) : h_(h) {}
  void tone(double hz, double ticks) override {
    // Stamped before the clock moves on, so the time is the tone's start.
    h_.sounds_.push_back(Sound{hz, ticks, h_.now_, false});
    h_.now_ += ticks * kTick;
  }
  void beep() override { h_.sounds_.push_back(Sound{0, 0, h_.now_, true}); }

 private:
  Headless& h_;
};

Headless::Headless(std::filesystem::path folder) : folder_(std::move(folder)) {}
Headless::~Headless() = default;

Headless& Headless::key(std::string k, double delay) {
  script_.push_back(Scripted{std::move(k), delay, std::nullopt});
  return *this;
}

Headless& Headless::keys(std::string_view chars) {
  for (char c : chars) key(std::string(1, c));
  return *this;
}

Headless& Headless::key_at(std::string k, double t) {
  // Keys are read in the order added, so one whose time has passed still waits for those before
  // it.
  script_.push_back(Scripted{std::move(k), 0, t});
  return *this;
}

Headless& Headless::respond(std::function<std::string(const Screen&)> responder) {
  responder_ = std::move(responder);
  return *this;
}

Headless& Headless::idle_limit(double seconds) {
  idle_limit_ = seconds;
  return *this;
}

Headless& Headless::programs(std::set<std::string> names) {
  programs_ = std::move(names);
  return *this;
}

Headless& Headless::fail_start(std::string name, int number, int times) {
  start_failures_.push_back(StartFailure{std::move(name), number, times});
  return *this;
}

Headless& Headless::terminate_at(double t, int signal) {
  terminate_ = std::make_pair(t, signal);
  return *this;
}

Headless& Headless::wall_clock(double seconds_since_midnight) {
  wall_ = seconds_since_midnight;
  return *this;
}

Headless& Headless::time_factor(double factor) {
  time_factor_ = factor;
  return *this;
}

double Headless::due(std::size_t i) const {
  const Scripted& s = script_[i];
  // A delay counts from the last read: after a read at 2.0, a delay of 5 is due at 7.0.
  return s.at ? *s.at : last_read_ + s.delay;
}

Outcome Headless::run(const std::function<void(System&)>& program, std::string name) {
  Backend backend(*this);
  Speaker speaker(*this);
  Outcome out;
  {
    System sys(std::move(name), backend, speaker, folder_);
    system_ = &sys;
    try {
      program(sys);
      out.kind = Outcome::Kind::kEnded;
    } catch (const ProgramStart& start) {
      out.kind = Outcome::Kind::kStarted;
      out.started = start.program;
    } catch (const ProgramEnd& end) {
      out.kind = Outcome::Kind::kEnded;
      out.status = end.status;
    } catch (const FatalError& fatal) {
      out.kind = Outcome::Kind::kFatal;
      out.error = fatal.error;
    } catch (const HeadlessIdle&) {
      out.kind = Outcome::Kind::kIdle;
    }
    // The screen is copied while sys still exists; the pointer is then cleared because sys ends
    // with this block.
    shown_ = sys.screen();
    system_ = nullptr;
  }
  // The next run's idle time counts from here.
  last_read_ = now_;
  return out;
}

}  // namespace rt
