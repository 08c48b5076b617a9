// The hand-over from one program of the system to the next in a real
// terminal: the terminal stays in the programs' modes, and every key typed
// reaches the next program, in order, none of them echoed. What is handed
// over is believed only from the chain itself, and a program refused at
// its start gives the terminal back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "runtime/handover.h"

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

// A working folder with the bundled Test Two in it.
struct DataFolder {
  testutil::TempDir work;
  DataFolder() {
    for (const auto& entry : fs::directory_iterator(e2e::source_dir() / "data"))
      fs::copy_file(entry.path(), work / entry.path().filename().string());
  }
};

bool main_menu_shown(const vt::Terminal& t) { return t.text_at(2, 28, 11) == " Main Menu "; }

// Whoever starts a program directly may set the hand-over variables to
// anything: the program takes none of it (neither the modes, which here
// would leave the terminal at speed 0 with no control key, nor a key it
// did not read, nor a screen it did not take) and gives back the modes it
// found. The same when a shell sets them and becomes the program (exec),
// so that the mark names the program's own process: the program took the
// folder's lock itself, and what the variables say is not its chain's.
TEST(HandOver, VariablesSetByWhoeverStartsAProgramAreNotBelieved) {
  namespace ho = rt::handover;
  const std::string zeros(120, '0');
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> vars;
    bool by_exec;  // set by a shell that then becomes HUB6, "$$" its process id
  };
  DataFolder probe_folder;
  struct stat folder {};
  ASSERT_EQ(::stat(probe_folder.work.path().c_str(), &folder), 0);
  const std::string lock_part = ":" + std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino);
  const std::vector<Case> cases = {
      {"the shell's modes as 120 zeros", {{ho::kShellModes, zeros}}, false},
      {"the same with the mark of another process", {{ho::kShellModes, zeros}, {ho::kChain, "1"}}, false},
      {"the same with the mark of its own process", {{ho::kShellModes, zeros}, {ho::kChain, "$$"}}, true},
      {"the same with the mark of its own process and the folder",
       {{ho::kShellModes, zeros}, {ho::kChain, "$$" + lock_part}},
       true},
      {"an Esc read before it started", {{ho::kKeys, "1b//0"}}, false},
      {"the Esc with the mark of its own process", {{ho::kKeys, "1b//0"}, {ho::kChain, "$$"}}, true},
      {"the screen held for it", {{ho::kScreenHeld, "1"}}, false},
      {"all of them with the mark of its own process",
       {{ho::kShellModes, zeros}, {ho::kKeys, "1b//0"}, {ho::kScreenHeld, "1"}, {ho::kChain, "$$"}},
       true},
  };
  const std::string hub = (e2e::program_dir() / "HUB6").string();
  for (const Case& c : cases) {
    DataFolder f;
    std::vector<std::string> argv = {hub};
    std::vector<std::string> env = vt::standard_environment();
    if (c.by_exec) {
      std::string line = "exec env";
      for (const auto& [name, value] : c.vars) line += std::string(" ") + name + "=" + value;
      argv = {"/bin/sh", "-c", line + " " + hub};
    } else {
      for (const auto& [name, value] : c.vars) env = vt::with(env, name, value);
    }
    vt::Terminal t(argv, vt::Options().in(f.work.path()).environment(env));
    ASSERT_TRUE(t.wait_for(main_menu_shown)) << c.what << "\n" << t.screen_text();
    t.settle();
    EXPECT_TRUE(t.running()) << c.what << ": a key it never read was taken";
    EXPECT_TRUE(t.alternate_screen()) << c.what << ": the screen was not taken";
    t.key(VTERM_KEY_ESCAPE);
    auto status = t.wait_exit();
    ASSERT_TRUE(status) << c.what << "\n" << t.screen_text();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.what << ": " << *status;
    SCOPED_TRACE(c.what);
    expect_restored(t);
  }
}

// The shell's own modes, other than a new terminal's, come back at the
// end of a chain: the modes handed over are believed, whether the chain
// holds a folder's lock (GREET6, then HUB6) or not (the probe).
TEST(HandOver, TheShellsOwnModesComeBackAtTheEndOfTheChain) {
  struct Case {
    const char* what;
    bool probe;
  };
  for (const Case c : {Case{"GREET6, then HUB6", false}, Case{"the probe, then a probe as HUB6", true}}) {
    DataFolder f;
    Programs p;
    const std::string first =
        c.probe ? (p.bin / "probe").string() + " start HUB6" : (e2e::program_dir() / "GREET6").string();
    vt::Terminal t({"/bin/sh", "-c", "stty -ixon -iexten; exec " + first},
                   vt::Options().in(c.probe ? p.work.path() : f.work.path()));
    if (c.probe) {
      ASSERT_TRUE(t.wait_for_text(1, 1, "START HUB6")) << t.screen_text();
      t.key(VTERM_KEY_ENTER);
      ASSERT_TRUE(t.wait_for_text(1, 1, "KEYS")) << t.screen_text();
      t.type("q");
    } else {
      ASSERT_TRUE(t.wait_for_text(4, 19, "TREVANIC SAT Practice Program")) << t.screen_text();
      t.key(VTERM_KEY_ENTER);
      ASSERT_TRUE(t.wait_for(main_menu_shown)) << t.screen_text();
      t.key(VTERM_KEY_ESCAPE);
    }
    auto status = t.wait_exit();
    ASSERT_TRUE(status) << c.what << "\n" << t.screen_text();
    termios expected = t.modes_before();
    expected.c_iflag &= ~static_cast<tcflag_t>(IXON);
    expected.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    EXPECT_TRUE(vt::same_modes(expected, t.modes_now())) << c.what << "\nexpected " << vt::describe_modes(expected)
                                                         << "\nafter    " << vt::describe_modes(t.modes_now());
    EXPECT_FALSE(t.alternate_screen()) << c.what;
  }
}

// A program of the system started in the place of another, and refused at
// its start (another chain holds the folder, or the lock file is a link):
// it gives back the shell's modes and the shell's screen, then says why in
// one line.
TEST(HandOver, AProgramRefusedAtItsStartGivesTheTerminalBack) {
  struct Case {
    const char* what;
    bool other_chain;  // else the lock file is a symbolic link
  };
  for (const Case c : {Case{"another chain in the folder", true}, Case{"the lock file a symbolic link", false}}) {
    DataFolder f;
    Programs p;
    fs::remove(p.bin / "HUB6");
    fs::copy_file(e2e::program_dir() / "HUB6", p.bin / "HUB6");
    std::optional<vt::Terminal> other;
    std::string line;
    if (c.other_chain) {
      other.emplace(std::vector<std::string>{(e2e::program_dir() / "HUB6").string()}, vt::Options().in(f.work.path()));
      ASSERT_TRUE(other->wait_for(main_menu_shown)) << other->screen_text();
      line = "HUB6: TREVANIC is already running in this folder (process " + std::to_string(other->pid()) + ").";
    } else {
      fs::create_symlink(f.work / "elsewhere", f.work / "TREVANIC.LCK");
      line =
          "HUB6: the lock file TREVANIC.LCK in this folder is a symbolic link; it is left as it is: remove it, then "
          "start again.";
    }
    vt::Terminal t({(p.bin / "probe").string(), "start", "HUB6"}, vt::Options().in(f.work.path()));
    ASSERT_TRUE(t.wait_for_text(1, 1, "START HUB6")) << t.screen_text();
    t.key(VTERM_KEY_ENTER);
    auto status = t.wait_exit();
    ASSERT_TRUE(status) << c.what << "\n" << t.screen_text();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.what << ": " << *status;
    EXPECT_NE(t.output().find(line), std::string::npos) << c.what << "\n" << testing::PrintToString(t.output());
    SCOPED_TRACE(c.what);
    expect_restored(t);
    EXPECT_FALSE(fs::exists(f.work / "elsewhere"));
    if (other) {
      EXPECT_TRUE(other->running());
    }
  }
}

}  // namespace
