// Long runs, failing answer files, failing program starts and requests to
// terminate.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <csignal>
#include <cstdint>
#include <functional>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;

// A keyboard that always has the next key of a generated script, with a
// fake clock; it notes how deep the stack is at each key read.
class EndlessKeys final : public rt::Backend {
 public:
  // Called by read_key after depth is set, so the script can look at the depth of the very read it
  // is answering.
  std::function<std::string()> next;
  // Address of a local in the test body. It must be set before the module runs, because depth is
  // measured down from it.
  std::uintptr_t base = 0;
  std::uintptr_t depth = 0;  // at the last key read
  double now = 0;

  void present(const rt::Screen&) override {}
  std::string read_key() override {
    // The address of a local marks where the stack stands now. On a stack that grows downward,
    // base minus that address is the number of bytes in use below the test body.
    volatile char probe = 0;
    depth = base - reinterpret_cast<std::uintptr_t>(&probe);
    return next();
  }
  // Waiting only moves the fake clock, so a hundred thousand visits cost no real time.
  void wait_for_input(double seconds) override { now += seconds; }
  double monotonic_seconds() override { return now; }
  void sleep(double seconds) override { now += seconds; }
  double seconds_since_midnight() override { return 36000 + now; }
  int terminate_requested() override { return 0; }
  // The throw unwinds out of run_module to the catch in the test, which reads the program name
  // there.
  int start_program(std::string_view name, const rt::Screen&) override { throw rt::ProgramStart{std::string(name)}; }
  void shutdown() override {}
  void ring_bell() override {}
};

// A module that called itself for each visit or each pass would read its keys deeper and deeper.
// The test compares the depth at the first P with the deepest of all. The 100,000 visits are 2222
// full passes of 45 questions and 10 visits of one more.
TEST(LongRun, AHundredThousandQuestionVisitsDoNotGrowTheStack) {
  ExamRun files(testtwo::pair_6a());
  constexpr long kVisits = 100000;
  EndlessKeys keys;
  rt::SilentSpeaker speaker([&keys](double s) { keys.now += s; });
  rt::System sys("EXAM6A", keys, speaker, files.answer_path().parent_path());

  // Learning Mode; at every question P, then Enter; at the end of the
  // section Enter (N) to go through it again. Then Esc and Y.
  long visits = 0;
  int step = 0;
  int in_pass = 0;  // keys given in the current pass
  std::uintptr_t first_depth = 0, deepest = 0;
  // The first two calls pick the mode and leave step at 2. After the last visit's P, in_pass is
  // odd and stays so, which makes the next two calls give Esc (step 3) and Y (step 4) in place of
  // Enter.
  keys.next = [&]() -> std::string {
    if (step < 2) return step++ == 0 ? "a" : "b";
    if (visits == kVisits && in_pass % 2 == 1) {
      ++step;
      return step % 2 ? kEsc : "Y";
    }
    // 45 questions with P and Enter each are 90 keys; this Enter answers the question at the end
    // of the section and starts the count again.
    if (in_pass == 90) {
      in_pass = 0;
      return kEnter;
    }
    if (in_pass++ % 2 == 0) {
      ++visits;
      if (visits == 1) first_depth = keys.depth;
      deepest = std::max(deepest, keys.depth);
      return "P";
    }
    return kEnter;
  };
  volatile char base = 0;
  keys.base = reinterpret_cast<std::uintptr_t>(&base);

  std::string started;
  try {
    exam::run_module(sys, testtwo::pair_6a());
  } catch (const rt::ProgramStart& start) {
    started = start.program;
  }
  EXPECT_EQ(started, "HUB6");
  EXPECT_EQ(visits, kVisits);
  // With a depth of zero at every read the comparison below would hold without having measured
  // anything.
  EXPECT_GT(first_depth, 0u);
  EXPECT_EQ(deepest, first_depth) << "the stack at the 100,000th visit is as deep as at the first";
  std::vector<std::string> expected(80, "-");
  for (int q = 0; q < 45; ++q) expected[q] = "P";
  EXPECT_EQ(files.answers(), expected);
}

// An unusable file must stop the module at its first screen. Each case runs twice, once leaving
// the error screen with a blank and once through the quit dialog, since both ways out must leave
// the file alone.
TEST(AnswerFileFaults, TheMenuStopsOnAMissingOrShortFile) {
  struct Case {
    const char* what;
    // No value means that the file is removed before the run.
    std::optional<std::string> file;
    int number;
  };
  const Case cases[] = {
      {"missing", std::nullopt, 53},
      {"79 lines", testutil::lines(79, "A"), 62},
      {"one line", "B\r\n", 62},
  };
  for (const Case& c : cases) {
    for (bool quit_from_error_screen : {false, true}) {
      ExamRun run(testtwo::pair_6a());
      if (c.file) {
        testutil::write_file(run.answer_path(), *c.file);
      } else {
        std::filesystem::remove(run.answer_path());
      }
      if (quit_from_error_screen) {
        run.h().key(kEsc).key("y");
      } else {
        run.h().key(" ");
      }
      const rt::Outcome out = run.run();
      // The screen at the first key read is already the error screen, so the menu never took a
      // key.
      const rt::Screen& err = run.h().screens_at_keys().at(0);
      EXPECT_EQ(trimmed(err, 12),
                std::string(21, ' ') + "Error" + std::string(20, ' ') + " " + std::to_string(c.number))
          << c.what;
      if (quit_from_error_screen) {
        // Esc at the error screen offers the quit dialog; the file is not
        // written on the way out.
        EXPECT_EQ(out.started, "HUB6") << c.what;
      } else {
        EXPECT_EQ(out.kind, Kind::kEnded) << c.what;
        EXPECT_EQ(out.status, 1) << c.what;
        EXPECT_EQ(trimmed(run.h().screen(), 12), "") << c.what;
      }
      if (c.file) {
        EXPECT_EQ(testutil::read_file(run.answer_path()), *c.file) << c.what;
      } else {
        EXPECT_FALSE(std::filesystem::exists(run.answer_path())) << c.what << ": never created";
      }
    }
  }
}

// An empty file counts as no answers yet, unlike the 79 lines above, which are an error. The saved
// file must have "-" in every unanswered record.
TEST(AnswerFileFaults, AnEmptyFileIsSavedWithoutEmptyLines) {
  for (bool learning : {false, true}) {
    ExamRun run(testtwo::pair_6b(), "");
    run.h().keys(learning ? "ab" : "aa").key("B").key(" ").key(kEsc).key("y");
    EXPECT_EQ(run.run().started, "HUB6");
    std::vector<std::string> expected(65, "-");
    expected[0] = "B";
    EXPECT_EQ(run.answers(), expected) << (learning ? "Learning Mode" : "Testing Mode");
  }
}

TEST(AnswerFileFaults, QuittingAtTheMenuAfterAnEmptyFileWritesTheEmptyState) {
  ExamRun run(testtwo::pair_6a(), "");
  run.h().key(kEsc).key("Y");
  EXPECT_EQ(run.run().started, "HUB6");
  EXPECT_EQ(testutil::read_file(run.answer_path()), testutil::lines(80, "-"));
}

// Only GREET6 can be started here, so the start of HUB6 after the quit dialog fails. The last
// blank is the key that leaves the error screen, and the C must be in the file by then.
TEST(ProgramStart, AFailingStartOfHub6EndsOnTheErrorScreenWithTheAnswersSaved) {
  ExamRun run(testtwo::pair_6a());
  run.h().programs({"GREET6"});
  run.testing().h().key("C").key(kEsc).key("y").key(" ");
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(out.status, 1);
  const rt::Screen& err = run.h().screens_at_keys().back();
  EXPECT_EQ(trimmed(err, 12), std::string(21, ' ') + "Error" + std::string(20, ' ') + " 53");
  EXPECT_EQ(run.answers().at(0), "C");
}

// The status follows the shell's rule of 128 plus the signal, so SIGTERM (15) gives 143.
TEST(Terminate, AnswersAreSavedWhenTheProgramIsToldToEnd) {
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT, SIGINT}) {
    ExamRun run(testtwo::pair_6a());
    // The idle limit of 60 lies beyond the signal at 30, so the run is still waiting for a key
    // when the signal comes.
    run.h().terminate_at(30, sig).idle_limit(60);
    run.testing().h().key("B").key(kEnter).key("C");
    const rt::Outcome out = run.run();
    EXPECT_EQ(out.kind, Kind::kEnded) << sig;
    EXPECT_EQ(out.status, 128 + sig) << sig;
    std::vector<std::string> expected(80, "-");
    expected[0] = "B";
    // C was typed without an Enter after it; a letter counts as soon as it is given.
    expected[1] = "C";
    EXPECT_EQ(run.answers(), expected) << sig;
  }
}

// B is the first attempt and A the second, made after Y; the record keeps B.
TEST(Terminate, LearningModeSavesTheFirstLetters) {
  ExamRun run(testtwo::pair_6a());
  run.h().terminate_at(30, SIGHUP).idle_limit(60);
  run.learning().h().key("B").key(" ").key("Y").key("A").key(" ");
  EXPECT_EQ(run.run().status, 128 + SIGHUP);
  EXPECT_EQ(run.answers().at(0), "B");
}

// No key is given, so the signal finds the error screen of the load. Saving here would replace the
// student's 79 lines with an empty state.
TEST(Terminate, DuringTheErrorScreenOfAFailedLoadNothingIsWritten) {
  ExamRun run(testtwo::pair_6a(), testutil::lines(79, "A"));
  run.h().terminate_at(3, SIGTERM).idle_limit(60);
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.status, 128 + SIGTERM);
  EXPECT_EQ(testutil::read_file(run.answer_path()), testutil::lines(79, "A"));
}

TEST(Terminate, DuringTheErrorScreenOfAMissingTextTheAnswersAreSaved) {
  ExamRun run(testtwo::pair_6a());
  // The texts are read in groups. Group 1 is first needed at question 6, so five answers go in
  // before the error screen appears.
  std::filesystem::remove(run.group_path(1));
  run.h().terminate_at(30, SIGHUP).idle_limit(60);
  run.testing();
  for (int q = 0; q < 5; ++q) run.h().key("D").key(kEnter);
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.status, 128 + SIGHUP);
  const auto answers = run.answers();
  for (int q = 0; q < 5; ++q) EXPECT_EQ(answers.at(q), "D") << q;
  EXPECT_EQ(answers.at(5), "-");
}

// A socket where a text file should be: opening it fails as a device that
// does not answer, which the module reports as a drive that is not ready.
class SocketFile {
 public:
  explicit SocketFile(const std::filesystem::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // bind makes the socket's entry at the path. A constructor cannot use ASSERT, so the result is
    // kept for the test to check through ok().
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~SocketFile() {
    // Closing the descriptor does not remove the entry that bind made at the path.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(DiskNotReady, RetriedAfterEachKeyAndTheQuitDialogStillSaves) {
  ExamRun run(testtwo::pair_6a());
  // bind refuses a path that already exists, so the real text file has to go first.
  std::filesystem::remove(run.group_path(1));
  SocketFile socket(run.group_path(1));
  ASSERT_TRUE(socket.ok());
  run.testing();
  for (int q = 0; q < 5; ++q) run.h().key("B").key(kEnter);
  // Two retries that fail again, then Esc and Y at the third screen.
  run.h().key(" ").key(" ").key(kEsc).key("y");
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  // Two keys for the mode, ten for five answers, then four: screens 12 to 14 are the error screen
  // at the two blanks and the Esc, and 15 is the quit dialog at the y.
  ASSERT_EQ(at.size(), 16u);
  for (std::size_t i : {12u, 13u, 14u}) {
    EXPECT_EQ(trimmed(at[i], 12), std::string(25, ' ') + "Disk Not Ready") << i;
    EXPECT_EQ(at[i].text_at(23, 1, 80), std::string(80, '\xC4')) << i;
    EXPECT_EQ(trimmed(at[i], 24), std::string(15, ' ') + "Hit any key to continue ... ...") << i;
    EXPECT_EQ(trimmed(at[i], 1), "") << i;
  }
  EXPECT_EQ(at[15].text_at(24, 16, 25), "Quit to main menu [Y/N]? ");
  const auto answers = run.answers();
  for (int q = 0; q < 5; ++q) EXPECT_EQ(answers.at(q), "B") << q;
  EXPECT_EQ(answers.at(5), "-");
}

}  // namespace
