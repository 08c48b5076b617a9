// The terminal backend in a real terminal, through a probe program that
// only draws and reads: glyphs, colours, keys, signals, program start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "e2e.h"
#include "runtime/cp437.h"
#include "runtime/terminal_colours.h"

namespace {

using namespace std::chrono_literals;

// Terminal can be neither copied nor moved, because libvterm holds its address for the callbacks.
// Returning the constructor call itself builds it directly in the caller's variable; a named local
// returned here would not compile.
vt::Terminal probe(const std::string& mode, vt::Options options = {}, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {e2e::probe().string(), mode};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return vt::Terminal(argv, std::move(options));
}

// The result is the program's whole environment, not an addition to the test's own. A name that
// standard_environment already sets, such as LANG or TERM, is replaced and not listed twice.
std::vector<std::string> env_with(std::string_view name, std::string_view value) {
  return vt::with(vt::standard_environment(), name, value);
}

// Call it after wait_exit: by then the last output has been taken in, so the screen and cursor
// flags are final. The modes can still be read, since the driver keeps its own end of the
// pseudo-terminal open after the program is gone.
void expect_restored(vt::Terminal& t) {
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()))
      << "before " << vt::describe_modes(t.modes_before()) << "\nafter  " << vt::describe_modes(t.modes_now());
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
}

// True when some SGR sequence of the output sets a colour.
bool sends_colour(const std::string& out) {
  // Goes from one escape introducer to the next, starting two characters on so that the same one
  // is not found again.
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
    // Parameters are digits and semicolons. A sequence such as ESC [ ? 25 h stops at the question
    // mark, which is not 'm', and is skipped.
    std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    // The added semicolon lets the loop treat the last parameter like the others: "1;36" becomes
    // "1;36;" and gives 1, then 36. An empty parameter reads as 0, which sets no colour.
    std::string params = out.substr(at + 2, end - at - 2) + ";";
    for (std::size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
      int n = std::atoi(params.substr(p, q - p).c_str());
      // 39 and 49 are left out on purpose: they go back to the default colours, which a program
      // without colours may still send.
      if ((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) || (n >= 100 && n <= 107)) return true;
    }
  }
  return false;
}

TEST(TerminalGlyphs, EveryByteShowsItsCodePage437Glyph) {
  struct Case {
    const char* lang;
    bool unicode;
  };
  for (Case c : {Case{"C.UTF-8", true}, Case{"C", false}}) {
    auto t = probe("glyphs", vt::Options().environment(env_with("LANG", c.lang)));
    ASSERT_TRUE(t.wait_for_text(10, 1, "GLYPHS")) << c.lang;
    // The bytes fill a block of 8 rows by 32 columns. Byte 65 is expected at row 1 + 65 / 32 = 3
    // and column 1 + 65 % 32 = 2.
    for (int b = 0; b < 256; ++b) {
      auto byte = static_cast<std::uint8_t>(b);
      char32_t want = c.unicode ? rt::cp437::to_unicode(byte) : static_cast<char32_t>(rt::cp437::to_ascii(byte));
      EXPECT_EQ(t.cell(1 + b / 32, 1 + b % 32).ch, want) << c.lang << ", byte " << b;
    }
    // Nothing spilled past the 32 columns: no control code moved the cursor.
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(t.text_at(r, 33, 48), std::string(48, ' ')) << c.lang << ", row " << r;
    t.type("x");
    ASSERT_TRUE(t.wait_exit());
    expect_restored(t);
  }
}

// Colour c is tested in column 1 + c, as foreground in row 1 and as background in row 2, so brown,
// colour 6, is in column 7.
TEST(TerminalColours, CgaColoursOnA256ColourTerminal) {
  auto t = probe("colours");
  ASSERT_TRUE(t.wait_for_text(5, 1, "COLOURS"));
  t.settle();  // the rest of the frame, on a loaded machine
  for (int c = 0; c < 16; ++c) {
    // The expected index comes from the runtime's own nearest_xterm256, so this loop tests that
    // the chosen colour reaches the cell. The literal 130 below pins one result of the choice
    // itself.
    int want = rt::term::nearest_xterm256(rt::term::kCgaRgb[static_cast<std::size_t>(c)]);
    EXPECT_EQ(t.cell(1, 1 + c).fg, vt::Colour::indexed(want)) << "foreground " << c;
    EXPECT_EQ(t.cell(1, 1 + c).bg, vt::Colour::indexed(16)) << "foreground " << c;
    EXPECT_EQ(t.cell(2, 1 + c).bg, vt::Colour::indexed(want)) << "background " << c;
  }
  EXPECT_EQ(t.cell(1, 7).fg, vt::Colour::indexed(130));  // brown
  EXPECT_TRUE(t.cell(3, 1).blink);
  EXPECT_EQ(t.cell(3, 1).fg, vt::Colour::indexed(130));
  EXPECT_FALSE(t.cell(5, 1).blink);
  // Blank cells carry the screen's black too.
  EXPECT_EQ(t.cell(25, 80).bg, vt::Colour::indexed(16));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_row(), 20);
  EXPECT_EQ(t.cursor_col(), 10);
  t.type("x");
  ASSERT_TRUE(t.wait_exit());
  expect_restored(t);
}

// With eight colours the red and blue bits trade places between CGA and terminal numbering, and
// the bright bit has to become bold. Brown, 6 or binary 110, turns into 3 or 011. Light cyan is
// 11, which is 3 plus the bright 8, and turns into 6 with bold.
TEST(TerminalColours, EightColourTerminalShowsBrightAsBold) {
  auto t = probe("colours", vt::Options().environment(env_with("TERM", "xterm")));
  ASSERT_TRUE(t.wait_for_text(5, 1, "COLOURS"));
  vt::Cell brown = t.cell(1, 7), light_cyan = t.cell(1, 12), title = t.cell(2, 12);
  EXPECT_EQ(brown.fg, vt::Colour::indexed(3));
  EXPECT_FALSE(brown.bold);
  EXPECT_EQ(light_cyan.fg, vt::Colour::indexed(6));
  EXPECT_TRUE(light_cyan.bold);
  // The same colour 11 as a background is expected as plain 6, as the eight background colours
  // have no bright half.
  EXPECT_EQ(title.bg, vt::Colour::indexed(6));
}

// Without colours the attributes must carry the contrast: bold for a bright foreground, reverse
// for a background other than black. Each cell of the sample rows has to keep the terminal's
// default colours.
TEST(TerminalColours, NoColorKeepsHighlightsVisible) {
  auto t = probe("colours", vt::Options().environment(env_with("NO_COLOR", "1")));
  ASSERT_TRUE(t.wait_for_text(5, 1, "COLOURS"));
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 16; ++c) {
      EXPECT_EQ(t.cell(r, c).fg, vt::Colour::standard()) << r << "," << c;
      EXPECT_EQ(t.cell(r, c).bg, vt::Colour::standard()) << r << "," << c;
    }
  EXPECT_TRUE(t.cell(1, 12).bold);     // 11 on 0
  EXPECT_FALSE(t.cell(1, 7).bold);     // 6 on 0
  EXPECT_TRUE(t.cell(2, 12).reverse);  // on 11
  EXPECT_FALSE(t.cell(2, 1).reverse);  // on 0
  EXPECT_TRUE(t.cell(3, 1).blink);
  // Equal foreground and background hide text only while colours are in use. With the default
  // colours the letters would become readable, so blanks have to be sent in their place.
  EXPECT_EQ(t.text_at(4, 1, 6), "      ");  // 0 on 0 stays unseen
  // The cells show only the final state, so the raw output is searched as well for a colour set
  // and taken back, or sent outside the cells read above.
  EXPECT_FALSE(sends_colour(t.output())) << testing::PrintToString(t.output());
}

TEST(TerminalColours, DirectColourTerminalGetsExactValues) {
  // A terminfo entry like xterm-direct, with the parameters that libvterm reads.
  testutil::TempDir dir;
  // Both capabilities treat a value below 8 as a palette number and split a larger one into red,
  // green and blue. 0xAA5500 gives 170, 85 and 0, sent as 38;2;170;85;0.
  testutil::write_file(dir / "direct.src",
                       "trevanic-direct|xterm with direct colour,\n"
                       "\tcolors#0x1000000, pairs#0x10000, RGB,\n"
                       "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
                       "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
                       "\tuse=xterm-256color,\n");
  // The -x option keeps RGB, which is an extended capability that tic would otherwise drop. The
  // entry goes into the temporary folder, so the user's own terminfo stays as it is.
  std::string cmd =
      "tic -x -o '" + (dir / "terminfo").string() + "' '" + (dir / "direct.src").string() + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "tic cannot build a terminfo entry here";
  // TERM names the entry and TERMINFO says where to find it; one without the other would not reach
  // the entry built above.
  auto env = vt::with(env_with("TERM", "trevanic-direct"), "TERMINFO", (dir / "terminfo").string());
  auto t = probe("colours", vt::Options().environment(env));
  ASSERT_TRUE(t.wait_for_text(5, 1, "COLOURS"));
  EXPECT_EQ(t.cell(1, 7).fg, vt::Colour::direct(0xAA5500));
  EXPECT_EQ(t.cell(1, 12).fg, vt::Colour::direct(0x55FFFF));
  EXPECT_EQ(t.cell(2, 5).bg, vt::Colour::direct(0xAA0000));
  // Black cannot be sent as 0, because a value below 8 selects a palette colour that the user may
  // have changed. 0x000100 is 256, which gives 0, 1 and 0: a direct colour next to black.
  EXPECT_EQ(t.cell(1, 7).bg, vt::Colour::direct(0x000100));
}

TEST(TerminalColours, ThePalettesOfTheUserStayAlone) {
  auto t = probe("colours");
  ASSERT_TRUE(t.wait_for_text(5, 1, "COLOURS"));
  // The output is searched only after the program has ended, so that what it sends while cleaning
  // up is covered too.
  t.type("x");
  ASSERT_TRUE(t.wait_exit());
  // No palette change (OSC 4) and no palette reset (OSC 104).
  EXPECT_EQ(t.output().find("\x1b]4;"), std::string::npos);
  // No semicolon in the search text, since a reset of the whole palette has no arguments.
  EXPECT_EQ(t.output().find("\x1b]104"), std::string::npos);
}

// The keys as the probe shows them: hex of the bytes it read.
struct KeyCase {
  const char* what;
  std::function<void(vt::Terminal&)> send;
  // One entry for each key the probe must report, in order. Their number is also what the probe's
  // counter must rise by.
  std::vector<std::string> keys;
};

// All cases run in one probe session, so each builds on the key count left by those before it.
// Keys without a character are expected as 00 and a second byte, and input that is refused as a
// single 00 00, however many bytes it had.
TEST(TerminalKeys, ArriveAsPcKeys) {
  // The helpers return closures that run later, from the table, so they capture the key or the
  // bytes by value.
  auto key = [](VTermKey k) { return [k](vt::Terminal& t) { t.key(k); }; };
  auto bytes = [](std::string b) { return [b](vt::Terminal& t) { t.send_bytes(b); }; };
  const KeyCase cases[] = {
      {"up", key(VTERM_KEY_UP), {"00 48"}},
      {"down", key(VTERM_KEY_DOWN), {"00 50"}},
      {"left", key(VTERM_KEY_LEFT), {"00 4B"}},
      {"right", key(VTERM_KEY_RIGHT), {"00 4D"}},
      {"home", key(VTERM_KEY_HOME), {"00 47"}},
      {"end", key(VTERM_KEY_END), {"00 4F"}},
      {"page up", key(VTERM_KEY_PAGEUP), {"00 49"}},
      {"page down", key(VTERM_KEY_PAGEDOWN), {"00 51"}},
      {"insert", key(VTERM_KEY_INS), {"00 52"}},
      {"delete", key(VTERM_KEY_DEL), {"00 53"}},
      {"F1", [](vt::Terminal& t) { t.function_key(1); }, {"00 3B"}},
      {"F5", [](vt::Terminal& t) { t.function_key(5); }, {"00 3F"}},
      {"F10", [](vt::Terminal& t) { t.function_key(10); }, {"00 44"}},
      {"Enter", key(VTERM_KEY_ENTER), {"0D"}},
      {"Backspace", key(VTERM_KEY_BACKSPACE), {"08"}},
      {"Esc", key(VTERM_KEY_ESCAPE), {"1B"}},
      {"Tab", key(VTERM_KEY_TAB), {"09"}},
      {"letters", [](vt::Terminal& t) { t.type("aZ"); }, {"61", "5A"}},
      {"a UTF-8 letter is one refused key", [](vt::Terminal& t) { t.type("\u00e9"); }, {"00 00"}},
      {"a pasted text, key by key", [](vt::Terminal& t) { t.paste("ok\u20ac"); }, {"6F", "6B", "00 00"}},
      {"Linux console F1", bytes("\x1b[[A"), {"00 3B"}},
      {"rxvt Home", bytes("\x1b[7~"), {"00 47"}},
      {"application-mode up", bytes("\x1bOA"), {"00 48"}},
      {"a mouse report", bytes("\x1b[<0;5;5M"), {"00 00"}},
      {"an unknown sequence", bytes("\x1b[99~"), {"00 00"}},
      {"a control character", bytes("\x01"), {"01"}},
  };
  auto t = probe("keys");
  ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS"));
  std::size_t count = 0;
  for (const KeyCase& c : cases) {
    c.send(t);
    count += c.keys.size();
    // The space at the end keeps "KEYS 1 " from matching a counter of 10 or more.
    std::string counter = "KEYS " + std::to_string(count) + " ";
    ASSERT_TRUE(t.wait_for_text(1, 1, counter)) << c.what << "\n" << t.screen_text();
    // The counter passes through the expected value even when too many keys arrive. The pause lets
    // extra ones come in, and the second comparison then finds them.
    t.settle(60ms);
    ASSERT_EQ(t.text_at(1, 1, static_cast<int>(counter.size())), counter) << c.what << ": more keys than expected";
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      std::size_t index = count - c.keys.size() + i;  // 0-based key number
      // The list has 20 rows, 3 to 22, and scrolls once it is full, with the newest key in row 22.
      // After the pasted text the count is 23, so its keys 20, 21 and 22 are expected in rows 20,
      // 21 and 22.
      int row = 3 + static_cast<int>(index < 20 ? index : 19 - (count - 1 - index));
      EXPECT_EQ(t.text_at(row, 1, static_cast<int>(c.keys[i].size())), c.keys[i]) << c.what;
    }
  }
  t.type("q");
  ASSERT_TRUE(t.wait_exit());
  expect_restored(t);
}

TEST(TerminalOutput, OnlyChangesAreSentAndNothingWhileWaiting) {
  auto t = probe("keys");
  ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS"));
  t.settle();
  // The byte count after the first full screen is the base for both comparisons, so the settle
  // before it matters: a late piece of that screen would count as output sent while idle.
  std::size_t first_screen = t.bytes_received();
  t.pump(1000ms);
  EXPECT_EQ(t.bytes_received(), first_screen) << "bytes sent while nothing changed";
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(3, 1, "61"));
  t.settle();
  std::size_t one_key = t.bytes_received() - first_screen;
  // Two short rows changed: far less than a screen.
  EXPECT_LT(one_key, 120u) << t.output().substr(first_screen);
  // A second quiet period, now after a key, shows that a change does not start repeated drawing.
  t.pump(500ms);
  EXPECT_EQ(t.bytes_received(), first_screen + one_key);
}

TEST(TerminalOutput, BellRingsForTheErrorTone) {
  auto t = probe("tone");
  ASSERT_TRUE(t.wait_for_text(1, 1, "TONE"));
  t.type("ab");
  // The probe's own count must reach 2 first; the bells are read from the output taken in up to
  // then.
  ASSERT_TRUE(t.wait_for_text(2, 1, "2"));
  EXPECT_EQ(t.bells(), 2);
}

// The last cell of the 80 by 25 screen has the program's black, while its neighbours one row down
// and one column right keep the terminal's default background.
TEST(TerminalWindow, LargerTerminalShowsTheScreenAtTheTopLeft) {
  auto t = probe("colours", vt::Options().size(40, 120));
  ASSERT_TRUE(t.wait_for_text(5, 1, "COLOURS"));
  t.settle();  // the rest of the frame, on a loaded machine
  EXPECT_EQ(t.cell(25, 80).bg, vt::Colour::indexed(16));
  EXPECT_EQ(t.cell(26, 1).bg, vt::Colour::standard());
  EXPECT_EQ(t.cell(1, 81).bg, vt::Colour::standard());
  EXPECT_EQ(t.cursor_row(), 20);
}

// size and resize take rows first, but the message names columns first: size(20, 60) appears as
// "60 x 20".
TEST(TerminalWindow, SmallWindowShowsTheSizeNeededUntilEnlarged) {
  auto t = probe("colours", vt::Options().size(20, 60));
  ASSERT_TRUE(t.wait_for_contains("80 x 25")) << t.screen_text();
  EXPECT_TRUE(t.contains("60 x 20"));
  EXPECT_FALSE(t.contains("COLOURS"));
  // Keys typed at a screen that cannot be seen are not taken.
  t.type("x");
  // Gives the probe time to act on the key. Had it taken the x, it would have ended, as it does at
  // the end of this test.
  t.settle();
  EXPECT_TRUE(t.running());
  // Wide enough but one row short, so the message must stay and show the new size. The next resize
  // gives exactly the size needed.
  t.resize(24, 100);
  ASSERT_TRUE(t.wait_for_contains("100 x 24"));
  t.resize(25, 80);
  ASSERT_TRUE(t.wait_for_text(5, 1, "COLOURS")) << t.screen_text();
  t.settle();
  EXPECT_FALSE(t.contains("80 x 25"));
  EXPECT_EQ(t.cell(1, 7).fg, vt::Colour::indexed(130));
  EXPECT_EQ(t.cursor_row(), 20);
  EXPECT_TRUE(t.cursor_visible());
  t.type("x");
  ASSERT_TRUE(t.wait_exit());
  expect_restored(t);
}

// Each case needs its own probe, since each ends it. A program that ends by the signal itself lets
// its parent see the true cause, so the wait status is tested and not only the end.
TEST(TerminalSignals, EndTheProgramAndRestoreTheTerminal) {
  struct Case {
    const char* what;
    std::function<void(vt::Terminal&)> send;
    int signal;  // the program ends by it; 0: exit status exit_status
    int exit_status;
  };
  const Case cases[] = {
      {"SIGTERM", [](vt::Terminal& t) { t.signal(SIGTERM); }, SIGTERM, 0},
      {"SIGHUP", [](vt::Terminal& t) { t.signal(SIGHUP); }, SIGHUP, 0},
      {"Ctrl-C", [](vt::Terminal& t) { t.send_bytes("\x03"); }, SIGINT, 0},
      {"Ctrl-\\ (no core dump)", [](vt::Terminal& t) { t.send_bytes("\x1c"); }, 0, 128 + SIGQUIT},
      {"crash", [](vt::Terminal& t) { t.type("x"); }, SIGSEGV, 0},
  };
  for (const Case& c : cases) {
    auto t = probe("crash");
    ASSERT_TRUE(t.wait_for_text(1, 1, "CRASH")) << c.what;
    // Without this the later test that the alternate screen is off would also pass for a program
    // that never turned it on.
    ASSERT_TRUE(t.alternate_screen());
    c.send(t);
    auto status = t.wait_exit();
    ASSERT_TRUE(status) << c.what;
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << c.what << ": status " << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exit_status) << c.what << ": status " << *status;
    }
    expect_restored(t);
  }
}

TEST(TerminalSignals, SuspendGivesTheShellItsScreenAndResumeBringsOursBack) {
  if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "needs bash for job control";
  // The start files are left out so that they cannot replace the prompt the test waits for. The
  // shell must be interactive, as job control is off otherwise.
  auto t = vt::Terminal({"/bin/bash", "--norc", "--noprofile", "-i"},
                        vt::Options().environment(vt::with(vt::standard_environment(), "PS1", "READY$ ")));
  ASSERT_TRUE(t.wait_for_contains("READY$"));
  t.type(e2e::probe().string() + " keys\r");
  ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS"));
  t.type("a");
  // This key is the state to look for after the resume: its row has to be drawn again, and the
  // counter must still be 1.
  ASSERT_TRUE(t.wait_for_text(3, 1, "61"));
  t.send_bytes("\x1a");  // Ctrl-Z
  ASSERT_TRUE(t.wait_for_contains("Stopped")) << t.screen_text();
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
  t.type("fg\r");
  ASSERT_TRUE(t.wait_for_text(3, 1, "61")) << t.screen_text();
  EXPECT_TRUE(t.alternate_screen());
  EXPECT_EQ(t.text_at(1, 1, 7), "KEYS 1 ");
  t.type("b");
  EXPECT_TRUE(t.wait_for_text(4, 1, "62")) << t.screen_text();
  t.type("q");
  // The driver's child is bash, not the probe, so wait_exit would wait for the shell. Leaving the
  // alternate screen is the sign that the probe has ended.
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return !s.alternate_screen(); }));
  EXPECT_TRUE(t.wait_for_contains("READY$"));
}

// A folder with the probe and, if given, a program NEXT that records where
// it ran and the terminal modes it found.
struct ProgramFolder {
  // The probe lies in bin and runs with work as its current folder, so a test can tell a search
  // beside the program from one in the working folder.
  testutil::TempDir bin, work;
  explicit ProgramFolder(bool with_next) {
    std::filesystem::copy_file(e2e::probe(), bin / "probe");
    if (with_next) plant(bin.path(), "bin");
  }
  static void plant(const std::filesystem::path& dir, const std::string& tag) {
    // The tag in the file name tells which copy ran, and the relative path puts the file in the
    // folder it ran in. The text comes after stty, so the file is complete once NEXT-RAN is
    // visible. The sleep keeps the program alive while the test looks.
    testutil::write_file(dir / "NEXT", "#!/bin/sh\nstty -g > ran-" + tag + "\necho NEXT-RAN\nsleep 5\n");
    ::chmod((dir / "NEXT").c_str(), 0755);
  }
};

TEST(TerminalProgramStart, StartsTheProgramFromItsOwnFolderInShellModes) {
  ProgramFolder f(true);
  auto t = vt::Terminal({(f.bin / "probe").string(), "start", "NEXT"}, vt::Options().in(f.work.path()));
  ASSERT_TRUE(t.wait_for_text(1, 1, "START NEXT"));
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_contains("NEXT-RAN"));
  // NEXT runs in the working folder and found the modes of a fresh terminal.
  auto fresh = vt::Terminal({"/bin/sh", "-c", "stty -g > fresh"}, vt::Options().in(f.work.path()));
  ASSERT_TRUE(fresh.wait_exit());
  // stty -g prints all modes as one line, so equal files mean equal modes.
  EXPECT_EQ(testutil::read_file(f.work / "ran-bin"), testutil::read_file(f.work / "fresh"));
}

TEST(TerminalProgramStart, NeverRunsAProgramFromTheWorkingFolderOrPath) {
  ProgramFolder f(false);
  // The only NEXT is in the working folder, which the next line also puts first in PATH. Either
  // kind of search would find it and leave the file ran-work.
  ProgramFolder::plant(f.work.path(), "work");
  auto env = vt::with(vt::standard_environment(), "PATH", f.work.path().string() + ":/usr/bin:/bin");
  auto t =
      vt::Terminal({(f.bin / "probe").string(), "start", "NEXT"}, vt::Options().in(f.work.path()).environment(env));
  ASSERT_TRUE(t.wait_for_text(1, 1, "START NEXT"));
  t.key(VTERM_KEY_ENTER);
  auto status = t.wait_exit();
  ASSERT_TRUE(status);
  // No trap in the probe: the platform's report, after the terminal is back.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  EXPECT_TRUE(t.contains("PROBE: error 53 (file not found): NEXT")) << t.screen_text();
  EXPECT_FALSE(std::filesystem::exists(f.work / "ran-work"));
  expect_restored(t);
}

TEST(TerminalProgramStart, FailedStartGivesTheScreenBackUnchanged) {
  // The program is there but cannot be run: the terminal was already handed
  // over when that shows, and must come back as it was.
  ProgramFolder f(false);
  // Executable, but neither a binary nor a script with a #! line, so execve refuses it. The lookup
  // succeeds and only the start itself fails.
  testutil::write_file(f.bin / "NEXT", "not a program\n");
  ::chmod((f.bin / "NEXT").c_str(), 0755);
  auto t = vt::Terminal({(f.bin / "probe").string(), "start", "NEXT"}, vt::Options().in(f.work.path()));
  ASSERT_TRUE(t.wait_for_text(1, 1, "START NEXT"));
  t.key(VTERM_KEY_ENTER);
  auto status = t.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  EXPECT_TRUE(t.contains("PROBE: error 75 (path/file access error): NEXT")) << t.screen_text();
  // Once into the alternate screen and once out of it. Going back into it to report the error
  // would add two more.
  EXPECT_EQ(t.screen_switches(), 2);
  expect_restored(t);
}

}  // namespace
