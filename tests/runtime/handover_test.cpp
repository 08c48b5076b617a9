// What one program believes of the shell's modes handed to it: only modes
// a shell can have given the terminal, and only when the terminal is in the
// modes the programs make from them.
#include "runtime/handover.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <functional>
#include <string>

namespace {

namespace handover = rt::handover;

// A terminal as a shell leaves it (as Linux sets up a new one).
termios shell() {
  // Zeroed first, so flags and control characters not set below are 0 and not left to chance when
  // modes are compared.
  termios t{};
  t.c_iflag = ICRNL | IXON | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  t.c_cc[VINTR] = 3;
  t.c_cc[VQUIT] = 28;
  t.c_cc[VERASE] = 127;
  t.c_cc[VKILL] = 21;
  t.c_cc[VEOF] = 4;
  t.c_cc[VSUSP] = 26;
  t.c_cc[VMIN] = 1;
  ::cfsetispeed(&t, B38400);
  ::cfsetospeed(&t, B38400);
  return t;
}

// Refusals come in two kinds. Modes that make no sense for a shell are changed alike in handed and
// found, so only a check of the values themselves can refuse them. Modes that make sense but do
// not fit the terminal's are changed on one side, so only the comparison can refuse them.
TEST(ShellModes, OnlySaneModesThatTheTerminalIsMadeFromAreBelieved) {
  struct Case {
    const char* what;
    // Edits either argument in place. A believed case need only edit handed, since the loop makes
    // found anew from it.
    std::function<void(termios& handed, termios& found)> change;  // from the shell's, and the programs' made of them
    bool believed;
  };
  const Case cases[] = {
      {"the shell's own", [](termios&, termios&) {}, true},
      {"a shell without echo (as after stty -echo)",
       [](termios& handed, termios&) { handed.c_lflag &= ~static_cast<tcflag_t>(ECHO); }, true},
      {"a shell without Ctrl-S and Ctrl-Q",
       [](termios& handed, termios&) { handed.c_iflag &= ~static_cast<tcflag_t>(IXON); }, true},
      {"every byte 0", [](termios& handed, termios& found) { found = handover::program_modes(handed = termios{}); },
       false},
      {"speed 0", [](termios& handed, termios& found) { ::cfsetospeed(&handed, B0), ::cfsetospeed(&found, B0); },
       false},
      {"not reading",
       [](termios& handed, termios& found) {
         handed.c_cflag &= ~static_cast<tcflag_t>(CREAD);
         found.c_cflag &= ~static_cast<tcflag_t>(CREAD);
       },
       false},
      {"no line mode", [](termios& handed, termios& found) { found = handed = handover::program_modes(handed); },
       false},
      {"no interrupt key", [](termios& handed, termios& found) { handed.c_cc[VINTR] = found.c_cc[VINTR] = 0; }, false},
      {"no erase key", [](termios& handed, termios& found) { handed.c_cc[VERASE] = found.c_cc[VERASE] = 0; }, false},
      {"no end-of-input key", [](termios& handed, termios& found) { handed.c_cc[VEOF] = found.c_cc[VEOF] = 0; }, false},
      {"the terminal found as a shell leaves it (a program started directly)",
       [](termios& handed, termios& found) { found = handed; }, false},
      {"another speed than the terminal's", [](termios& handed, termios&) { ::cfsetospeed(&handed, B9600); }, false},
      {"other control keys than the terminal's", [](termios& handed, termios&) { handed.c_cc[VINTR] = 7; }, false},
      {"other output settings than the terminal's",
       [](termios& handed, termios&) { handed.c_oflag &= ~static_cast<tcflag_t>(ONLCR); }, false},
  };
  for (const Case& c : cases) {
    termios handed = shell();
    termios found = handover::program_modes(handed);
    c.change(handed, found);
    // Must come after the change, and only for believed cases: their found has to follow the
    // edited handed, while elsewhere this would overwrite a found the case set up, such as the one
    // equal to handed.
    if (c.believed) found = handover::program_modes(handed);
    EXPECT_EQ(handover::believable_shell_modes(handed, found), c.believed) << c.what;
  }
}

TEST(ShellModes, ATerminalFoundInTheProgramsModesGetsLineModeAndEchoBack) {
  const termios found = handover::program_modes(shell());
  EXPECT_TRUE(handover::in_program_modes(found));
  EXPECT_FALSE(handover::in_program_modes(shell()));
  // No handed-over modes take part: line_mode gets only found, so line mode and echo come back
  // without knowing what the shell had.
  const termios back = handover::line_mode(found);
  EXPECT_TRUE(handover::same_modes(back, shell()));
}

TEST(ChainMark, TheProcessItNames) {
  struct Case {
    const char* mark;
    long pid;
  };
  // The number is the whole mark or the part before the first colon. 0 means no process: 12x:1:2
  // is not read as 12, and twenty nines are past the largest 64-bit long, so they must not turn
  // into some other pid.
  for (const Case& c : {Case{"1234", 1234}, Case{"1234:2049:131", 1234}, Case{"", 0}, Case{"x1", 0}, Case{"12x:1:2", 0},
                        Case{"99999999999999999999", 0}})
    EXPECT_EQ(handover::pid_of_mark(c.mark), c.pid) << c.mark;
}

TEST(TimeFactor, OnlyTheFactorsThereAreAsTheyAreWritten) {
  struct Case {
    const char* text;
    double factor;  // 0: none
  };
  // Spelling counts, not value: 2.0 and 1.50 equal accepted factors and are still refused. That
  // lets each accepted text come back unchanged from time_factor_text below.
  for (const Case& c : {Case{"1", 1}, Case{"1.5", 1.5}, Case{"2", 2}, Case{"2.0", 0}, Case{"1.50", 0}, Case{"3", 0},
                        Case{"", 0}, Case{" 2", 0}, Case{"1,5", 0}}) {
    const std::optional<double> f = handover::time_factor_of(c.text);
    EXPECT_EQ(f.value_or(0), c.factor) << c.text;
    if (f) {
      EXPECT_EQ(handover::time_factor_text(*f), c.text);
    }
  }
}

TEST(TimeFactor, HandedOverAndTakenAway) {
  struct Case {
    double handed;
    const char* set;  // the variable as the next program finds it; nullptr: unset
    double taken;
  };
  // Factor 1 is handed over as an unset variable, and unset is taken as 1 again.
  for (const Case& c : {Case{1.5, "1.5", 1.5}, Case{2, "2", 2}, Case{1, nullptr, 1}}) {
    handover::hand_over_time_factor(c.handed);
    const char* now = std::getenv(handover::kTimeFactor);
    // The word unset stands for a null pointer, from which no std::string may be made.
    EXPECT_EQ(now ? std::string(now) : "unset", c.set ? c.set : "unset") << c.handed;
    EXPECT_EQ(handover::take_time_factor(), c.taken);
    EXPECT_EQ(std::getenv(handover::kTimeFactor), nullptr) << "taken away";
  }
  // Anything else set there reads as the usual time.
  for (const char* odd : {"3", "", "1.5x", "fast"}) {
    ::setenv(handover::kTimeFactor, odd, 1);
    EXPECT_EQ(handover::take_time_factor(), 1.0) << odd;
  }
  ::setenv(handover::kTimeFactor, "2", 1);
  // The variable holds 2 here, so its absence afterwards is the work of release_terminal and not
  // of an earlier take.
  handover::release_terminal();
  EXPECT_EQ(std::getenv(handover::kTimeFactor), nullptr) << "released with the rest";
}

}  // namespace
