// The hand-over from one program of the system to the next in a real
// terminal: the terminal stays in the programs' modes, and every key typed
// reaches the next program, in order, none of them echoed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>

#include "e2e.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The probe, and beside it a copy of it under the name of a program of the
// system: "probe start HUB6" hands over to a probe that shows its keys.
struct Programs {
  testutil::TempDir bin, work;
  Programs() {
    fs::copy_file(e2e::probe(), bin / "probe");
    fs::copy_file(e2e::probe(), bin / "HUB6");
  }
  vt::Terminal start_hub() const {
    return vt::Terminal({(bin / "probe").string(), "start", "HUB6"}, vt::Options().in(work.path()));
  }
};

void expect_restored(vt::Terminal& t) {
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()))
      << "before " << vt::describe_modes(t.modes_before()) << "\nafter  " << vt::describe_modes(t.modes_now());
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
}

TEST(HandOver, KeysTypedWithTheStartingKeyReachTheNextProgramInOrder) {
  Programs p;
  auto t = p.start_hub();
  ASSERT_TRUE(t.wait_for_text(1, 1, "START HUB6"));
  // Enter starts HUB6; a and b come in the same read, c while it starts.
  t.send_bytes("\rab");
  t.send_bytes("c");
  ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS 3")) << t.screen_text();
  EXPECT_EQ(t.text_at(3, 1, 2), "61");
  EXPECT_EQ(t.text_at(4, 1, 2), "62");
  EXPECT_EQ(t.text_at(5, 1, 2), "63");
  t.type("d");
  ASSERT_TRUE(t.wait_for_text(6, 1, "64")) << t.screen_text();
  // Nothing was echoed anywhere on the screen.
  for (int row = 1; row <= 25; ++row) {
    const std::string text = t.row_text(row);
    EXPECT_EQ(text.find_first_of("abcd"), std::string::npos) << "row " << row << ": " << text;
  }
  t.type("q");
  ASSERT_TRUE(t.wait_exit());
  // The last program gives back the shell's modes, not the ones it found.
  expect_restored(t);
}

TEST(HandOver, AProgramOfTheSystemStartsWithoutEchoOrLineMode) {
  // The program after the hand-over records the modes it found.
  Programs p;
  fs::remove(p.bin / "HUB6");
  testutil::write_file(p.bin / "HUB6", "#!/bin/sh\nstty -a > modes\necho HUB6-RAN\nsleep 5\n");
  ::chmod((p.bin / "HUB6").c_str(), 0755);
  auto t = p.start_hub();
  ASSERT_TRUE(t.wait_for_text(1, 1, "START HUB6"));
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_contains("HUB6-RAN")) << t.screen_text();
  const std::string modes = testutil::read_file(p.work / "modes");
  for (const char* off : {"-echo ", "-icanon "}) EXPECT_NE(modes.find(off), std::string::npos) << off << "\n" << modes;
}

TEST(HandOver, KeysTypedWithTheTitleScreensKeyReachTheMainMenu) {
  // Enter at the title starts HUB6; the Esc sent with it ends the system
  // from the main menu.
  testutil::TempDir work;
  for (const auto& entry : fs::directory_iterator(e2e::source_dir() / "data"))
    fs::copy_file(entry.path(), work / entry.path().filename().string());
  auto t = vt::Terminal({(e2e::program_dir() / "GREET6").string()}, vt::Options().in(work.path()));
  ASSERT_TRUE(t.wait_for_text(4, 19, "TREVANIC SAT Practice Program")) << t.screen_text();
  t.settle();
  t.send_bytes("\r\x1b");
  auto status = t.wait_exit();
  ASSERT_TRUE(status) << "still running:\n" << t.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(t);
}

TEST(HandOver, EscDelaySetsTheEscWait) {
  // An arrow key split by 300 ms: with ESCDELAY=2000 still an arrow key;
  // with the default, an Esc and nothing of the rest.
  struct Case {
    const char* escdelay;  // nullptr: unset
    const char* keys;
  };
  for (Case c : {Case{"2000", "00 48"}, Case{nullptr, "1B"}}) {
    auto env = vt::without(vt::standard_environment(), "ESCDELAY");
    if (c.escdelay) env = vt::with(env, "ESCDELAY", c.escdelay);
    auto t = vt::Terminal({e2e::probe().string(), "keys"}, vt::Options().environment(env));
    ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS"));
    t.send_bytes("\x1b");
    t.pump(300ms);
    t.send_bytes("[A");
    ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS 1")) << t.screen_text();
    t.type("x");
    ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS 2")) << t.screen_text();
    EXPECT_EQ(t.text_at(3, 1, 5), std::string(c.keys) + std::string(5 - std::strlen(c.keys), ' '))
        << (c.escdelay ? c.escdelay : "default");
    EXPECT_EQ(t.text_at(4, 1, 2), "78");
    t.type("q");
    ASSERT_TRUE(t.wait_exit());
  }
}

}  // namespace
