// The harness itself, against the shell: what it reads and sends must be
// right before any test of a program can mean anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "e2e.h"

namespace {

using namespace std::chrono_literals;

// Runs the script under /bin/sh. The scripts that are read while running end in a sleep or a loop,
// so the shell is still there during the checks.
vt::Terminal shell(const std::string& script, vt::Options options = {}) {
  return vt::Terminal({"/bin/sh", "-c", script}, std::move(options));
}

TEST(VtDriver, ReadsCharactersColoursAndAttributes) {
  auto t = shell(
      "printf '\\033[38;5;130mA\\033[0m\\033[1;5;7mB\\033[0m\\033[48;2;1;2;3mC\\033[0m\\033[34m\\342\\224\\200'; sleep "
      "5");
  ASSERT_TRUE(t.wait_for_text(1, 1, "ABC\u2500"));
  EXPECT_EQ(t.cell(1, 1).fg, vt::Colour::indexed(130));
  EXPECT_EQ(t.cell(1, 1).bg, vt::Colour::standard());
  EXPECT_FALSE(t.cell(1, 1).bold);
  vt::Cell b = t.cell(1, 2);
  EXPECT_TRUE(b.bold && b.blink && b.reverse);
  // The three parts pack with red in the high byte: 1;2;3 becomes 0x010203.
  EXPECT_EQ(t.cell(1, 3).bg, vt::Colour::direct(0x010203));
  EXPECT_EQ(t.cell(1, 4).fg, vt::Colour::indexed(4));
  EXPECT_EQ(t.cell(1, 4).utf8(), "\u2500");
  EXPECT_EQ(t.cell(2, 1).ch, U' ');
}

TEST(VtDriver, KeysFollowTheCursorKeyModeTheProgramSet) {
  struct Case {
    const char* mode;
    VTermKey key;
    const char* bytes;
  };
  // The first two rows send the same key; only ?1h turns its middle byte from 5b into 4f.
  const Case cases[] = {
      {"", VTERM_KEY_UP, "1b 5b 41"}, {"\\033[?1h", VTERM_KEY_UP, "1b 4f 41"}, {"", VTERM_KEY_ESCAPE, "1b"},
      {"", VTERM_KEY_ENTER, "0d"},    {"", VTERM_KEY_BACKSPACE, "7f"},
  };
  for (const Case& c : cases) {
    // Each byte takes two hex digits plus a space between bytes: "1b 5b 41" has 8 characters, and
    // 8 / 3 + 1 = 3. With too high a count head would wait on and od would print nothing.
    int n = static_cast<int>(std::string(c.bytes).size() / 3 + 1);
    // Raw mode passes keys on without a newline and leaves Enter as 0d. READY is printed after
    // stty, so no key is sent too early.
    auto t = shell(std::string("stty raw -echo; printf '") + c.mode + "READY'; head -c " + std::to_string(n) +
                   " | od -An -tx1; sleep 5");
    ASSERT_TRUE(t.wait_for_contains("READY"));
    t.key(c.key);
    EXPECT_TRUE(t.wait_for_contains(c.bytes)) << c.bytes << "\n" << t.screen_text();
  }
}

TEST(VtDriver, TypedTextArrivesAsUtf8) {
  // Three characters but four bytes, since the middle one takes two in UTF-8.
  auto t = shell("stty raw -echo; printf READY; head -c 4 | od -An -tx1; sleep 5");
  ASSERT_TRUE(t.wait_for_contains("READY"));
  t.type("a\u00e9b");
  EXPECT_TRUE(t.wait_for_contains("61 c3 a9 62"));
}

TEST(VtDriver, WaitsEndAtTheirDeadline) {
  auto t = shell("printf here; sleep 5");
  EXPECT_TRUE(t.wait_for_contains("here"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(t.wait_for_contains("never", 200ms));
  // Only the lower bound is checked, so a slow machine cannot fail this.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST(VtDriver, GivesExitStatusAndTerminalModes) {
  auto unchanged = shell("exit 3");
  auto status = unchanged.wait_exit();
  ASSERT_TRUE(status);
  // The status is in the form waitpid gives, so the macros must decode it.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3);
  EXPECT_TRUE(vt::same_modes(unchanged.modes_before(), unchanged.modes_now()));

  auto changed = shell("stty -echo");
  ASSERT_TRUE(changed.wait_exit());
  EXPECT_FALSE(vt::same_modes(changed.modes_before(), changed.modes_now()));
  EXPECT_FALSE(changed.modes_now().c_lflag & ECHO);
  EXPECT_TRUE(changed.modes_before().c_lflag & ECHO);
}

TEST(VtDriver, ResizeReachesTheProgram) {
  // The shell runs a trap only between commands, hence the short sleeps. The trap is set before
  // the first size is printed, so waiting for that size makes the resize safe to send.
  auto t = shell("trap 'stty size' WINCH; stty size; while :; do sleep 0.05; done");
  ASSERT_TRUE(t.wait_for_contains("25 80"));
  t.resize(30, 100);
  EXPECT_TRUE(t.wait_for_contains("30 100"));
  EXPECT_EQ(t.rows(), 30);
  EXPECT_EQ(t.row_text(1).size(), 100u);
}

TEST(VtDriver, RunsInTheGivenFolderWithTheGivenEnvironment) {
  testutil::TempDir dir;
  auto env = vt::with(vt::standard_environment(), "PROBE_VALUE", "seen");
  auto t = shell("pwd; echo \"$PROBE_VALUE $TERM\"; sleep 5", vt::Options().in(dir.path()).environment(env));
  // The temporary path may go through a symbolic link, which pwd can show resolved.
  EXPECT_TRUE(t.wait_for_contains(std::filesystem::canonical(dir.path()).string()));
  EXPECT_TRUE(t.wait_for_contains("seen xterm-256color"));
}

TEST(VtDriver, CountsScreenSwitchesAndBells) {
  auto t = shell("printf '\\033[?1049hALT\\a'; sleep 0.2; printf '\\033[?1049l\\a\\a'; sleep 5");
  // The last two bells follow the switch back, so a count of three means both switches were
  // already read.
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.bells() == 3; }));
  EXPECT_EQ(t.screen_switches(), 2);
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_FALSE(t.contains("ALT"));  // the normal screen is back
}

}  // namespace
