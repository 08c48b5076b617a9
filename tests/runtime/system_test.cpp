#include "runtime/system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/elements.h"
#include "runtime/headless.h"
#include "runtime/keys.h"
#include "support/testutil.h"

namespace {

using Kind = rt::Outcome::Kind;

TEST(System, PollKeyWaitsOneTickAndNeverSpins) {
  testutil::TempDir dir;
  rt::Headless h(dir.path());
  h.key("x", 1.0);
  std::string got;
  int empty_polls = 0;
  h.run([&](rt::System& sys) {
    for (;;) {
      got = sys.poll_key();
      if (!got.empty()) return;
      ++empty_polls;
    }
  });
  EXPECT_EQ(got, "x");
  // One second is 18.2 ticks: the key comes at the 19th wait.
  EXPECT_EQ(empty_polls, 18);
  EXPECT_NEAR(h.now(), 19 * rt::kTick, 1e-9);
}

TEST(System, TimerStepsInTicks) {
  rt::Headless h;
  h.key("x", 0.5);
  double t = -1;
  h.run([&](rt::System& sys) {
    sys.wait_key();
    t = sys.timer();
  });
  EXPECT_NEAR(t, 10 * rt::kTick, 1e-9);  // 0.5 s is 9.1 ticks: the 10th poll finds the key
}

TEST(System, TimeOfDayPassesMidnightWhileTheTimerRunsOn) {
  rt::Headless h;
  h.wall_clock(23 * 3600 + 59 * 60 + 59.5);
  h.key("x", 1.0);
  std::string before, after;
  double t0 = 0, t1 = 0;
  h.run([&](rt::System& sys) {
    before = sys.time_of_day();
    t0 = sys.timer();
    sys.wait_key();
    after = sys.time_of_day();
    t1 = sys.timer();
  });
  EXPECT_EQ(before, "23:59:59");
  EXPECT_EQ(after, "00:00:00");
  EXPECT_GT(t1, t0);
}

TEST(System, CapsLockForcedTurnsLettersToCapitals) {
  rt::Headless h;
  h.keys("ab1");
  std::string keys;
  h.run([&](rt::System& sys) {
    keys += sys.wait_key();
    sys.force_caps_lock();
    keys += sys.wait_key();
    keys += sys.wait_key();
  });
  EXPECT_EQ(keys, "aB1");
}

TEST(System, TrapRetriesTheFailedOperation) {
  testutil::TempDir dir;
  rt::Headless h(dir.path());
  std::vector<int> trapped;
  std::string line;
  auto out = h.run([&](rt::System& sys) {
    sys.set_error_trap([&](rt::System&, const rt::Error& e) {
      trapped.push_back(e.number);
      testutil::write_file(dir / "T6A", "A\r\n");
      return rt::TrapAction::kRetry;
    });
    sys.open(1, "T6A", rt::FileMode::kInput);
    line = sys.read_line(1);
    sys.close(1);
  });
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(trapped, std::vector<int>{53});
  EXPECT_EQ(line, "A");
}

TEST(System, TrapThatEndsEndsWithStatusOneAndWritesNothing) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6A", "old\r\n");
  rt::Headless h(dir.path());
  auto out = h.run([&](rt::System& sys) {
    sys.set_error_trap([](rt::System&, const rt::Error&) { return rt::TrapAction::kEnd; });
    sys.open(2, "T6A", rt::FileMode::kOutput);
    sys.write_line(2, "half");
    sys.open(1, "MISSING", rt::FileMode::kInput);
  });
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(testutil::read_file(dir / "T6A"), "old\r\n");
}

TEST(System, WithoutATrapAnErrorIsFatal) {
  testutil::TempDir dir;
  rt::Headless h(dir.path());
  auto out = h.run([](rt::System& sys) { sys.open(2, "T6B", rt::FileMode::kInput); });
  EXPECT_EQ(out.kind, Kind::kFatal);
  EXPECT_EQ(out.error.number, 53);
  EXPECT_EQ(out.error.file, "T6B");
}

TEST(System, ProgramStartClosesFilesAndKeepsTheScreen) {
  testutil::TempDir dir;
  rt::Headless h(dir.path());
  auto out = h.run([](rt::System& sys) {
    sys.open(1, "OUT", rt::FileMode::kOutput);
    sys.write_line(1, "kept");
    rt::one_moment_screen(sys, 13, 26);
    sys.start_program("HUB6");
  });
  EXPECT_EQ(out.kind, Kind::kStarted);
  EXPECT_EQ(out.started, "HUB6");
  EXPECT_EQ(h.screen().text_at(13, 26, 26), "One moment, please ... ...");
  EXPECT_FALSE(h.screen().cursor_visible());
  EXPECT_EQ(testutil::read_file(dir / "OUT"), "kept\r\n");
}

TEST(System, FailedProgramStartGoesToTheTrapAndIsRetried) {
  rt::Headless h;
  h.fail_start("HUB6", rt::kDiskNotReady);
  std::vector<int> trapped;
  auto out = h.run([&](rt::System& sys) {
    sys.set_error_trap([&](rt::System&, const rt::Error& e) {
      trapped.push_back(e.number);
      return rt::TrapAction::kRetry;
    });
    sys.start_program("HUB6");
  });
  EXPECT_EQ(out.kind, Kind::kStarted);
  EXPECT_EQ(trapped, std::vector<int>{71});
}

TEST(System, MissingProgramIsFileNotFound) {
  rt::Headless h;
  h.programs({"GREET6"});
  auto out = h.run([](rt::System& sys) { sys.start_program("HUB6"); });
  EXPECT_EQ(out.kind, Kind::kFatal);
  EXPECT_EQ(out.error.number, 53);
  EXPECT_EQ(out.error.file, "HUB6");
}

TEST(System, TerminationRunsTheHookThenEnds) {
  testutil::TempDir dir;
  rt::Headless h(dir.path());
  h.terminate_at(2.0, SIGHUP).idle_limit(60);
  auto out = h.run([](rt::System& sys) {
    sys.on_terminate([&sys] {
      sys.open(1, "T6A", rt::FileMode::kOutput);
      sys.write_line(1, "saved");
      sys.close(1);
    });
    sys.wait_key();
  });
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(out.status, 128 + SIGHUP);
  EXPECT_EQ(testutil::read_file(dir / "T6A"), "saved\r\n");
}

TEST(System, IdleWhenTheScriptRunsOut) {
  rt::Headless h;
  h.keys("a");
  auto out = h.run([](rt::System& sys) {
    for (;;) sys.wait_key();
  });
  EXPECT_EQ(out.kind, Kind::kIdle);
  EXPECT_EQ(h.keys_left(), 0u);
  EXPECT_EQ(h.screens_at_keys().size(), 1u);
}

TEST(System, TonesLastTheirLengthAndAreRecorded) {
  rt::Headless h;
  h.run([](rt::System& sys) {
    sys.tone(50, 6);
    sys.beep();
  });
  ASSERT_EQ(h.sounds().size(), 2u);
  EXPECT_EQ(h.sounds()[0], (rt::Sound{50, 6, 0, false}));
  EXPECT_TRUE(h.sounds()[1].beep);
  EXPECT_NEAR(h.now(), 6 * rt::kTick, 1e-9);
}

}  // namespace

namespace {

TEST(System, ResponderDrivesAProgramByWhatItShows) {
  rt::Headless h;
  int asked = 0;
  h.respond([&](const rt::Screen& s) -> std::string {
    ++asked;
    if (s.text_at(1, 1, 5) == "Ready") return "y";
    return "";
  });
  std::string got;
  auto out = h.run([&](rt::System& sys) {
    sys.wait_key();  // nothing comes before the prompt is drawn
  });
  EXPECT_EQ(out.kind, rt::Outcome::Kind::kIdle);
  h.run([&](rt::System& sys) {
    sys.print("Ready");
    got = sys.wait_key();
  });
  EXPECT_EQ(got, "y");
  EXPECT_GT(asked, 1);
}

}  // namespace

namespace {

// A screen drawn before a pause is sent before it: before a save's commit
// (its flush to disk) and as the one-moment screen is drawn. Reads and a
// save that is dropped send nothing, nor does a save before the program
// first sent a screen (the previous program's screen stays until then).
TEST(System, AScreenDrawnBeforeAPauseIsSentBeforeIt) {
  struct Case {
    const char* what;
    bool sent_before;  // the program sent a screen before it drew the one looked at
    std::function<void(rt::System&)> pause;
    bool sent;  // the drawn screen is on the display when the pause begins
  };
  const auto save = [](rt::System& sys) {
    sys.open(1, "OUT", rt::FileMode::kOutput);
    sys.write_line(1, "x");
    sys.close(1);
  };
  const Case cases[] = {
      {"a save", true, save, true},
      {"all files closed with a save open", true,
       [](rt::System& sys) {
         sys.open(1, "OUT", rt::FileMode::kOutput);
         sys.write_line(1, "x");
         sys.close_all();
       },
       true},
      {"a save before the first screen was sent", false, save, false},
      {"a read", true,
       [](rt::System& sys) {
         sys.open(1, "IN", rt::FileMode::kInput);
         sys.read_line(1);
         sys.close(1);
       },
       false},
      {"a save dropped", true,
       [](rt::System& sys) {
         sys.open(1, "OUT", rt::FileMode::kOutput);
         sys.discard(1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir dir;
    testutil::write_file(dir / "IN", "line\r\n");
    rt::Headless h(dir.path());
    long presents_before = 0;
    std::string shown;
    h.run([&](rt::System& sys) {
      if (c.sent_before) sys.present();
      sys.locate(5, 10);
      sys.print("Drawn");
      presents_before = h.presents();
      c.pause(sys);
      shown = h.screen().text_at(5, 10, 5);
    });
    EXPECT_EQ(shown == "Drawn", c.sent);
    EXPECT_EQ(h.presents() - presents_before, c.sent ? 1 : 0);
  }
}

// Told to end, the program saves without sending the screen first: the
// terminal may be gone or have stopped reading.
TEST(System, ASaveOnTheWayOutSendsNothingFirst) {
  testutil::TempDir dir;
  rt::Headless h(dir.path());
  h.terminate_at(1.0, SIGTERM).idle_limit(60);
  long presents_before = -1;
  long presents_at_save = -1;
  auto out = h.run([&](rt::System& sys) {
    sys.on_terminate([&] {
      // Drawn since the last screen was sent, as when the signal comes
      // while a program draws.
      sys.print("ending");
      presents_before = h.presents();
      sys.open(1, "T6A", rt::FileMode::kOutput);
      sys.write_line(1, "saved");
      sys.close(1);
      presents_at_save = h.presents();
    });
    sys.present();
    for (;;) sys.poll_key();
  });
  EXPECT_EQ(out.status, 128 + SIGTERM);
  EXPECT_EQ(testutil::read_file(dir / "T6A"), "saved\r\n");
  EXPECT_EQ(presents_at_save, presents_before);
}

TEST(System, TheOneMomentScreenIsSentAsItIsDrawn) {
  rt::Headless h;
  std::string shown;
  h.run([&](rt::System& sys) {
    rt::one_moment_screen(sys, 12, 20);
    shown = h.screen().text_at(12, 20, 26);
  });
  EXPECT_EQ(shown, "One moment, please ... ...");
}

// Sets the current folder for one scope.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(old_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path old_;
};

// The working folder removed while a program runs in it: told, and still
// named. A folder made anew under the name counts as removed when the
// program works in the old one (the current folder), not when it names the
// folder by its path.
TEST(System, AWorkingFolderRemovedIsToldAndStillNamed) {
  struct Case {
    const char* what;
    bool relative;  // the program works in "." (as the real programs do)
    bool remove;
    bool make_anew;
    bool removed;
  };
  const Case cases[] = {
      {"in place, by its path", false, false, false, false},
      {"in place, as the current folder", true, false, false, false},
      {"removed, by its path", false, true, false, true},
      {"removed, as the current folder", true, true, false, true},
      {"made anew, by its path", false, true, true, false},
      {"made anew, as the current folder", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir root;
    const std::filesystem::path work = root / "work";
    std::filesystem::create_directory(work);
    InFolder in(c.relative ? work : root.path());
    rt::Headless h(c.relative ? std::filesystem::path(".") : work);
    bool removed = false;
    std::filesystem::path named;
    h.run([&](rt::System& sys) {
      if (c.remove) std::filesystem::remove(work);
      if (c.make_anew) std::filesystem::create_directory(work);
      removed = sys.folder_removed();
      named = sys.folder_path();
    });
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(named, work);
  }
}

}  // namespace
