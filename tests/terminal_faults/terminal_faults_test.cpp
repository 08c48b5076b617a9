// The test module in a real terminal that misbehaves: a window resized
// again and again below 80 x 25 and back while the Testing-Mode clock
// runs, a terminal that stops taking output for a while, and terminals
// without colours or without UTF-8. The screen must come back whole, the
// clock must keep time, and no key may be lost or taken twice.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/vtdriver.h"
#include "facts/test_two.h"
#include "support/testutil.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path program_dir() {
  if (const char* dir = std::getenv("TREVANIC_PROGRAM_DIR"); dir && *dir) return dir;
  return TREVANIC_PROGRAM_DIR_BUILT;
}

// Text of a given length in which every question has other letters, so
// that no two question screens have much in common.
std::string filler(int n, std::size_t length) {
  std::string s;
  for (std::size_t i = 0; s.size() < length; ++i)
    s += static_cast<char>('a' + (static_cast<std::size_t>(n) * 7 + i) % 26);
  return s;
}

// A working folder with fresh answer files and question text files whose
// lines name their question; no directions pages. Questions up to `heavy`
// fill the whole text panel instead: a lead line of 200 characters and
// choices of two full rows.
struct Folder {
  testutil::TempDir dir;
  explicit Folder(int heavy = 0) {
    testutil::write_file(dir / "T6A", testutil::lines(test_two::k6A.question_count(), "-"));
    testutil::write_file(dir / "T6B", testutil::lines(test_two::k6B.question_count(), "-"));
    for (int g = 0; g < test_two::k6A.groups(); ++g) {
      std::string text;
      for (int n = test_two::kGroupSize * g + 1; n <= test_two::kGroupSize * (g + 1); ++n) {
        const std::string num = std::to_string(n);
        text += (n <= heavy ? filler(n, 200) : "Lead of question " + num) + "\r\n";
        for (char l : std::string("ABCDE"))
          text += std::string("(") + l + ") " + (n <= heavy ? filler(n + l, 75) : "choice of " + num) + "\r\n";
        for (int k = 7; k <= 12; ++k) text += "Line " + std::to_string(k) + " of " + num + "\r\n";
      }
      testutil::write_file(dir / ("SAT6A" + std::to_string(g)), text);
    }
    for (const test_two::Block& b : test_two::k6A.blocks)
      testutil::write_file(dir / ("MESS6A" + std::to_string(b.directions)), "0\r\n");
  }
  std::vector<std::string> records() const { return testutil::records(dir / "T6A"); }
};

vt::Terminal exam6a(const Folder& f, std::vector<std::string> env = {}) {
  return vt::Terminal({(program_dir() / "EXAM6A").string()},
                      vt::Options().in(f.dir.path()).environment(std::move(env)));
}

// From the module menu into question 1 in Testing Mode.
void into_testing(vt::Terminal& t) {
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_contains("[A] Testing Mode (timed)")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_contains("MINUTES LEFT")) << t.screen_text();
}

// What question n of section 1 shows in rows 3 to 22: the lead line on row
// 7, the choices on rows 8 to 16, the pass line on row 18, nothing else.
std::string question_rows(int n) {
  std::vector<std::string> rows(23, "");
  rows[7] = "Lead of question " + std::to_string(n);
  for (int i = 0; i < 5; ++i)
    rows[8 + 2 * i] = std::string("(") + static_cast<char>('A' + i) + ") choice of " + std::to_string(n);
  rows[18] = "(P) Pass";
  std::string out;
  for (int r = 3; r <= 22; ++r) {
    std::string row =
        rows[static_cast<std::size_t>(r)].empty() ? "" : std::string(15, ' ') + rows[static_cast<std::size_t>(r)];
    row.resize(80, ' ');
    out += row + "\n";
  }
  return out;
}

int glyphs(const std::string& utf8) {
  return static_cast<int>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string rows_text(const vt::Terminal& t, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) out += t.row_text(r) + "\n";
  return out;
}

// Seconds since midnight of an "HH:MM:SS" text, or -1.
int clock_seconds(const std::string& text) {
  std::smatch m;
  if (!std::regex_match(text, m, std::regex("([0-2][0-9]):([0-5][0-9]):([0-5][0-9])"))) return -1;
  return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
}

int local_seconds_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// The clock text on row 2 shows the time of day: within two seconds of
// ours (it is redrawn every tick).
void expect_clock_on_time(vt::Terminal& t) {
  const int now = local_seconds_now();
  ASSERT_TRUE(t.wait_for(
      [&](const vt::Terminal& s) {
        const int shown = clock_seconds(s.text_at(2, 68, 8));
        if (shown < 0) return false;
        const int diff = std::abs(shown - now) % 86400;
        return std::min(diff, 86400 - diff) <= 2;
      },
      3000ms))
      << "the clock shows " << t.text_at(2, 68, 8) << " at " << now;
}

// The leftmost arrow of the time bar on row 2, 0 when there is none.
int leftmost_arrow(const vt::Terminal& t, const std::string& arrow) {
  for (int c = 16; c <= 40; ++c)
    if (t.text_at(2, c, 1) == arrow) return c;
  return 0;
}

// Where the program stands in a system call, from /proc: the call's number,
// or -1 when it runs or the kernel does not tell.
long syscall_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(in >> first) || first == "running") return -1;
  try {
    return std::stol(first);
  } catch (...) {
    return -1;
  }
}

void quit_and_leave(vt::Terminal& t) {
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  // The module starts HUB6; its menu shows the answer that was saved.
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  const auto status = t.wait_exit();
  ASSERT_TRUE(status) << t.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()));
  EXPECT_TRUE(t.cursor_visible());
}

TEST(TerminalFaults, ResizeStormWhileTheClockRuns) {
  Folder f;
  auto t = exam6a(f);
  const auto mode_typed = Clock::now();
  into_testing(t);
  const auto question_seen = Clock::now();
  t.settle();
  const std::string header = t.row_text(1);
  ASSERT_EQ(rows_text(t, 3, 22), question_rows(1));

  // Sizes below 80 x 25 (and one too wide but too short), each followed
  // by the full size, with hardly a pause between them.
  const std::pair<int, int> small[] = {{24, 80}, {25, 79}, {20, 60}, {12, 40}, {2, 10}, {1, 1}, {24, 200}, {40, 79}};
  for (int round = 0; round < 6; ++round)
    for (auto [rows, cols] : small) {
      t.resize(rows, cols);
      t.pump(std::chrono::milliseconds(5 + 7 * (round % 3)));
      t.resize(25, 80);
      t.pump(std::chrono::milliseconds(5 * (round % 2)));
    }
  // A key typed while the window is too small is not taken: the student
  // cannot see what it would do.
  t.resize(20, 60);
  ASSERT_TRUE(t.wait_for_contains("80 x 25")) << t.screen_text();
  EXPECT_TRUE(t.contains("60 x 20"));
  t.type("c");
  t.pump(300ms);
  t.resize(25, 80);

  ASSERT_TRUE(t.wait_for([&](const vt::Terminal& s) { return rows_text(s, 3, 22) == question_rows(1); }))
      << t.screen_text();
  t.settle();
  EXPECT_EQ(t.row_text(1), header);
  EXPECT_EQ(rows_text(t, 3, 22), question_rows(1));
  for (int r = 23; r <= 24; ++r) EXPECT_EQ(t.row_text(r), std::string(80, ' ')) << "row " << r;
  const std::string legend = " [F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview";
  EXPECT_EQ(t.row_text(25), legend + std::string(80 - legend.size(), ' ')) << "row 25, the keys of the wait";
  EXPECT_FALSE(t.contains("80 x 25"));

  // The clock kept time through it all: the time of day is now's, the
  // minutes are counted down from the start of the section, and the time
  // bar's arrow has moved by the time that passed (25 seconds a question,
  // 24 columns from column 40).
  expect_clock_on_time(t);
  EXPECT_EQ(t.text_at(2, 51, 16), " 30 MINUTES LEFT");
  EXPECT_EQ(t.text_at(2, 16, 1), "\u2550");
  // The bar started between the typed Testing-Mode key and the first
  // sight of the question; what the terminal shows is at most a tick or
  // two older than the read.
  t.pump(100ms);
  const auto read_at = Clock::now();
  const auto column_after = [&](Clock::time_point start, Clock::duration less) {
    const double seconds = std::chrono::duration<double>(read_at - less - start).count();
    return static_cast<int>(std::lround(40 - seconds * 24 / 25));
  };
  const int arrow = leftmost_arrow(t, "\u00AB");
  EXPECT_GE(arrow, column_after(mode_typed, 0ms) - 1) << t.text_at(2, 16, 25);
  EXPECT_LE(arrow, column_after(question_seen, 150ms) + 1) << t.text_at(2, 16, 25);
  EXPECT_LT(arrow, 40) << "the arrow moved during the storm";

  // The keys work as before: B is the answer to question 1, not the C
  // typed at the small window.
  t.type("b");
  ASSERT_TRUE(t.wait_for_contains("] Next question:")) << t.screen_text();
  quit_and_leave(t);
  std::vector<std::string> expected(80, "-");
  expected[0] = "B";
  EXPECT_EQ(f.records(), expected);
}

TEST(TerminalFaults, OutputThatTheTerminalCannotTakeIsNeitherLostNorGarbled) {
  Folder f(40);
  auto t = exam6a(f);
  into_testing(t);
  t.settle();

  // Forty answers, each moving on to the next question, typed at once
  // while nothing is read. Every question screen is new in nearly every
  // cell of its text panel: far more than the pseudo-terminal holds, so
  // the program has to wait in its writes.
  const std::string letters = "ABCDE";
  std::vector<std::string> expected(80, "-");
  for (int q = 1; q <= 40; ++q) {
    const char letter = letters[static_cast<std::size_t>(q % 5)];
    expected[static_cast<std::size_t>(q - 1)] = std::string(1, letter);
    t.type(std::string(1, static_cast<char>(letter + ('a' - 'A'))));
    t.key(VTERM_KEY_ENTER);
  }
  const std::size_t before = t.bytes_received();
  bool blocked_in_write = false;
  bool kernel_tells = false;
  for (auto end = Clock::now() + 2500ms; Clock::now() < end;) {
    const long call = syscall_of(t.pid());
    kernel_tells = kernel_tells || call >= 0;
    blocked_in_write = blocked_in_write || call == SYS_write;
    std::this_thread::sleep_for(50ms);
  }
  if (kernel_tells) {
    EXPECT_TRUE(blocked_in_write) << "the program never had to wait for the terminal";
  } else {
    std::cerr << "(/proc does not show the program's system calls here)\n";
  }

  // Once it is read, the terminal shows exactly what a fast one would.
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 41 ", 10000ms)) << t.screen_text();
  t.settle();
  EXPECT_EQ(rows_text(t, 3, 22), question_rows(41));
  EXPECT_EQ(t.text_at(1, 55, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(t.row_text(24), std::string(80, ' '));
  expect_clock_on_time(t);
  EXPECT_EQ(t.text_at(2, 51, 16), " 30 MINUTES LEFT");
  EXPECT_GT(t.bytes_received() - before, 40000u) << "less output than the pseudo-terminal holds";

  t.type("e");
  ASSERT_TRUE(t.wait_for_contains("] Next question:")) << t.screen_text();
  expected[40] = "E";
  quit_and_leave(t);
  EXPECT_EQ(f.records(), expected);
}

// Terminals without colours, without UTF-8, or both. Without colours the
// highlights are bold and the coloured backgrounds inverse; without UTF-8
// every glyph has an ASCII stand-in and not one byte above 127 is sent.
struct Plain {
  const char* what;
  const char* term;
  const char* no_color;  // nullptr: not set
  const char* lang;
  bool colours;
  bool unicode;
};

void PrintTo(const Plain& p, std::ostream* os) { *os << p.what; }

class PlainTerminal : public testing::TestWithParam<Plain> {};

TEST_P(PlainTerminal, ScreensStayReadable) {
  const Plain& p = GetParam();
  std::vector<std::string> env = vt::with(vt::with(vt::standard_environment(), "TERM", p.term), "LANG", p.lang);
  env = p.no_color ? vt::with(env, "NO_COLOR", p.no_color) : vt::without(env, "NO_COLOR");
  Folder f;
  auto t = exam6a(f, env);
  into_testing(t);
  t.type("b");
  ASSERT_TRUE(t.wait_for_contains("] Next question:")) << t.screen_text();
  t.settle();

  const std::string rule = p.unicode ? "\u2500" : "-";
  const std::string bar = p.unicode ? "\u2550" : "=";
  const std::string legend =
      p.unicode
          ? "[\u2190] Last passed  [\u2192] Next passed  [\u2191] End of section  [\u25C4\u2500\u2518] Next question:"
          : "[<] Last passed  [>] Next passed  [^] End of section  [<-+] Next question:";
  std::string rule_row;
  for (int i = 0; i < 80; ++i) rule_row += rule;
  EXPECT_EQ(t.row_text(23), rule_row);
  EXPECT_EQ(t.text_at(24, 2, glyphs(legend)), legend);
  EXPECT_EQ(t.text_at(24, 76, 3), " 2 ");
  EXPECT_EQ(t.text_at(2, 16, 1), bar);
  EXPECT_EQ(t.text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(t.text_at(1, 55, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(rows_text(t, 3, 22), question_rows(1));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) EXPECT_GE(t.cell(r, c).ch, U' ') << "a control character at " << r << "," << c;

  if (p.colours) {
    EXPECT_NE(t.cell(1, 56).bg, vt::Colour::standard()) << "the header has its background";
  } else {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(t.cell(r, c).fg, vt::Colour::standard()) << r << "," << c;
        ASSERT_EQ(t.cell(r, c).bg, vt::Colour::standard()) << r << "," << c;
      }
    // Black on light cyan: the header and the question number shown.
    EXPECT_TRUE(t.cell(1, 56).reverse);
    EXPECT_TRUE(t.cell(24, 77).reverse);
    // Light cyan on black: the lead line, the answer given, the rule, the
    // legend, the clock.
    for (auto [r, c] : {std::pair{7, 16}, {10, 16}, {23, 1}, {24, 2}, {2, 68}}) {
      EXPECT_TRUE(t.cell(r, c).bold) << r << "," << c;
      EXPECT_FALSE(t.cell(r, c).reverse) << r << "," << c;
    }
    // Brown on black: the other choices and the question title.
    for (auto [r, c] : {std::pair{8, 16}, {12, 16}, {18, 16}, {1, 21}}) {
      EXPECT_FALSE(t.cell(r, c).bold) << r << "," << c;
      EXPECT_FALSE(t.cell(r, c).reverse) << r << "," << c;
    }
  }
  if (!p.unicode) {
    const std::string& out = t.output();
    const auto high =
        std::find_if(out.begin(), out.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    EXPECT_EQ(high, out.end()) << "a byte above 127 at offset " << (high - out.begin()) << " of " << out.size();
  }

  // The quit dialog's default in the inverse, then out through HUB6.
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.settle();
  if (!p.colours) {
    EXPECT_TRUE(t.cell(24, 42).reverse);
  }
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  if (!p.colours) {
    EXPECT_TRUE(t.cell(2, 30).reverse);
  }
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_exit());
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()));
  std::vector<std::string> expected(80, "-");
  expected[0] = "B";
  EXPECT_EQ(f.records(), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PlainTerminal,
                         testing::Values(Plain{"Vt100", "vt100", nullptr, "C.UTF-8", false, true},
                                         Plain{"NoColor", "xterm-256color", "1", "C.UTF-8", false, true},
                                         // (Not xterm-256color: ncurses repeats a character there
                                         // with REP, which the libvterm of the test terminal
                                         // ends one column late at the end of a row.)
                                         Plain{"NoUtf8", "screen-256color", nullptr, "C", true, false},
                                         Plain{"Vt100NoUtf8", "vt100", nullptr, "C", false, false}),
                         [](const testing::TestParamInfo<Plain>& i) { return std::string(i.param.what); });

}  // namespace
