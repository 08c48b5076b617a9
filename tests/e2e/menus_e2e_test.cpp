// The real GREET6, HUB6 and REVIEW6 in a real terminal of 80 x 25: the
// chain between them, their colours, their error screens, and the terminal
// as they leave it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "e2e.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Colours are compared as palette indexes. In the xterm palette, 16 to 231 form a cube numbered 16
// + 36r + 6g + b, each part from 0 to 5: 16 is 0,0,0; 130 is 3,1,0; 87 is 1,5,5.
const vt::Colour kBlack = vt::Colour::indexed(16);
const vt::Colour kBrown = vt::Colour::indexed(130);
const vt::Colour kLightCyan = vt::Colour::indexed(87);

// A working folder with the bundled files and answer files as given.
struct Work {
  // Declare a Work before the terminal that runs in it: locals are destroyed in reverse order, so
  // the terminal goes before its folder does.
  testutil::TempDir dir;
  // The defaults are answer files for which the main menu offers no Score Analysis. The bundled
  // files are copied first and T6A and T6B replaced afterwards; the other way round, copy_file
  // would fail on names that already exist.
  explicit Work(const std::string& t6a = e2e::answers(80), const std::string& t6b = e2e::answers(65)) {
    for (const auto& entry : fs::directory_iterator(e2e::source_dir() / "data"))
      fs::copy_file(entry.path(), dir / entry.path().filename().string());
    set("T6A", t6a);
    set("T6B", t6b);
  }
  // copy_file carries permissions over, so a read-only bundled file gives a read-only copy;
  // removing it first lets the write create a fresh file. Removing a name that is not there is no
  // error.
  void set(const std::string& name, const std::string& content) {
    fs::remove(dir / name);
    testutil::write_file(dir / name, content);
  }
  const fs::path& path() const { return dir.path(); }
};

// The options come by value, so setting the folder leaves the caller's copy alone. Size and
// environment given by the caller are kept.
vt::Terminal run(const fs::path& program, const Work& work, vt::Options options = {}) {
  return vt::Terminal({program.string()}, options.in(work.path()));
}

// Rows and columns count from 1, so 25,80 is the last cell of the standard window. The cell's text
// goes into the message to show what was drawn there.
void expect_colours(const vt::Terminal& t, int row, int col, const vt::Colour& fg, const vt::Colour& bg) {
  vt::Cell c = t.cell(row, col);
  EXPECT_EQ(c.fg, fg) << "at " << row << "," << col << " '" << c.utf8() << "': " << c.fg.describe();
  EXPECT_EQ(c.bg, bg) << "at " << row << "," << col << " '" << c.utf8() << "': " << c.bg.describe();
}

// Waiting for the exit comes first: the modes and the screen mean something only once the program
// has finished putting them back. Use it for normal exits; a program ended by a signal fails the
// status check.
void expect_left_as_found(vt::Terminal& t, int exit_status) {
  auto status = t.wait_exit();
  ASSERT_TRUE(status) << t.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == exit_status) << "status " << *status;
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()))
      << "before " << vt::describe_modes(t.modes_before()) << "\nafter  " << vt::describe_modes(t.modes_now());
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
}

// The analysis entry takes row 12 and pushes the Esc line down to row 14, so the row of that line
// tells the two menus apart. Asking for the heading and the Esc line together also avoids
// accepting a menu of which only the top is drawn.
bool main_menu_shown(const vt::Terminal& t, bool with_analysis) {
  return t.text_at(2, 28, 11) == " Main Menu " && t.text_at(with_analysis ? 14 : 12, 28, 10) == "[Esc] Quit";
}

TEST(MenusEndToEnd, WholeChainAndBackLeavesTheTerminalAsItWas) {
  Work work(e2e::answers(80, 12, 'C'));
  // What the shell showed before must be there again at the end, with the
  // cursor where it was.
  std::string greet = (e2e::program_dir() / "GREET6").string();
  // With exec the shell becomes GREET6, so the exit status checked at the end is the program's own
  // and no shell writes to the screen afterwards.
  auto t = vt::Terminal({"/bin/sh", "-c", "printf 'shell line 1\\nshell line 2\\n'; exec '" + greet + "'"},
                        vt::Options().in(work.path()));

  ASSERT_TRUE(t.wait_for_text(24, 23, "[Esc] Quit         [\u25C4\u2500\u2518] Continue")) << t.screen_text();
  EXPECT_EQ(t.text_at(4, 19, 43), "TREVANIC SAT Practice Program  --  Test Two");
  expect_colours(t, 4, 19, kLightCyan, kBlack);
  expect_colours(t, 8, 14, kBrown, kBlack);
  expect_colours(t, 24, 23, kLightCyan, kBlack);
  std::string rule;
  // The line character takes three bytes in UTF-8, so the string is built by appending; the string
  // constructor that repeats a char cannot do it.
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  EXPECT_EQ(t.row_text(23), rule);
  expect_colours(t, 23, 1, kLightCyan, kBlack);
  expect_colours(t, 23, 80, kLightCyan, kBlack);

  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, true); })) << t.screen_text();
  // Searched in everything the program wrote, because the menu may already have painted over this
  // message on the screen.
  EXPECT_TRUE(t.output().find("One moment, please ... ...") != std::string::npos);
  // The program start kept the screen: the alternate screen stayed on.
  EXPECT_TRUE(t.alternate_screen());
  EXPECT_EQ(t.screen_switches(), 1);
  // The heading is 11 characters from column 28, so 28 and 38 are its first and last cells, the
  // blanks around the words included.
  expect_colours(t, 2, 28, kBlack, kLightCyan);
  expect_colours(t, 2, 38, kBlack, kLightCyan);
  EXPECT_EQ(t.text_at(5, 28, 8), "Test Two");
  expect_colours(t, 5, 28, kBrown, kBlack);
  EXPECT_EQ(t.text_at(8, 28, 20), "[A]   Sections 1 & 2");
  EXPECT_EQ(t.text_at(10, 28, 20), "[B]   Sections 4 & 5");
  EXPECT_EQ(t.text_at(12, 28, 20), "[C]   Score Analysis");
  expect_colours(t, 25, 80, kBrown, kBlack);

  t.type("c");
  ASSERT_TRUE(t.wait_for_text(1, 28, " Score Analysis: Test Two ")) << t.screen_text();
  ASSERT_TRUE(t.wait_for_text(9, 28, "[Esc] Quit to main menu"));
  expect_colours(t, 1, 28, kBlack, kLightCyan);
  EXPECT_EQ(t.text_at(5, 28, 21), "[A]   Verbal sections");
  EXPECT_EQ(t.text_at(7, 28, 19), "[B]   Math sections");
  expect_colours(t, 5, 28, kBrown, kBlack);
  EXPECT_EQ(t.screen_switches(), 1);

  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, true); })) << t.screen_text();
  // The analysis heading was on row 1, above the menu's own heading on row 2, so it would still be
  // seen if the menu came back without clearing the screen.
  EXPECT_FALSE(t.contains("Score Analysis: Test Two"));
  EXPECT_EQ(t.screen_switches(), 1);

  t.key(VTERM_KEY_ESCAPE);
  expect_left_as_found(t, 0);
  // The alternate screen came on once and went off once: no program start
  // showed the shell's screen in between.
  EXPECT_EQ(t.screen_switches(), 2);
  EXPECT_EQ(t.text_at(1, 1, 12), "shell line 1");
  EXPECT_EQ(t.text_at(2, 1, 12), "shell line 2");
  // The shell printed two whole lines, which left the cursor at the start of row 3.
  EXPECT_EQ(t.cursor_row(), 3);
  EXPECT_EQ(t.cursor_col(), 1);
}

TEST(MenusEndToEnd, MainMenuWithoutAnswersOffersNoAnalysis) {
  Work work;
  auto t = run(e2e::program_dir() / "HUB6", work);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, false); })) << t.screen_text();
  EXPECT_FALSE(t.contains("Score Analysis"));
  t.type("c");  // not offered: the error tone, nothing else
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.bells() == 1; }));
  // Gives any late output time to arrive, so that a wrong reaction to the key would be seen by the
  // next check.
  t.settle();
  EXPECT_TRUE(main_menu_shown(t, false));
  t.key(VTERM_KEY_ESCAPE);
  expect_left_as_found(t, 0);
}

TEST(MenusEndToEnd, BrokenAnswerFileShowsTheErrorScreen) {
  struct Case {
    const char* what;
    bool t6b_missing;
    std::string t6a;
    // The blank at the end closes the number: "Error 53 " does not match a longer number that
    // begins with 53.
    const char* shown;
  };
  const Case cases[] = {
      {"T6B missing", true, e2e::answers(80), "Error 53 "},
      {"T6A short", false, e2e::answers(10), "Error 62 "},
  };
  for (const Case& c : cases) {
    Work work(c.t6a);
    // Work has just written a T6B from its default, so the file is taken away after that and
    // before HUB6 starts.
    if (c.t6b_missing) fs::remove(work.dir / "T6B");
    auto t = run(e2e::program_dir() / "HUB6", work);
    ASSERT_TRUE(t.wait_for_text(12, 12, c.shown)) << c.what << "\n" << t.screen_text();
    ASSERT_TRUE(t.wait_for_text(24, 12, " Hit any key to continue ... ...")) << c.what;
    expect_colours(t, 24, 12, kLightCyan, kBlack);
    EXPECT_FALSE(t.contains("Main Menu")) << c.what;
    t.type(" ");
    // An error screen ends the program with status 1 after the key, yet the terminal must be put
    // back just as after a normal end.
    expect_left_as_found(t, 1);
  }
}

TEST(MenusEndToEnd, SmallWindowShowsItsSizeAndTheMenuComesBackWhole) {
  Work work(e2e::answers(80, 1));
  // Sizes are given here as rows, then columns, but the program shows columns first: size(20, 70)
  // appears as "70 x 20".
  auto t = run(e2e::program_dir() / "HUB6", work, vt::Options().size(20, 70));
  ASSERT_TRUE(t.wait_for_contains("80 x 25")) << t.screen_text();
  EXPECT_TRUE(t.contains("70 x 20"));
  EXPECT_FALSE(t.contains("Main Menu"));
  t.resize(25, 80);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, true); })) << t.screen_text();
  t.settle();  // the rest of the frame, on a loaded machine
  EXPECT_FALSE(t.contains("80 x 25"));
  expect_colours(t, 2, 28, kBlack, kLightCyan);
  expect_colours(t, 12, 28, kBrown, kBlack);
  expect_colours(t, 25, 1, kBrown, kBlack);
  // Smaller again, and back: still whole.
  t.resize(24, 80);
  ASSERT_TRUE(t.wait_for_contains("80 x 24"));
  // Larger than needed in both directions. The menu must stay at the same rows and columns, and
  // row 26, just below its 25 rows, must keep the terminal's own background.
  t.resize(30, 100);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, true); })) << t.screen_text();
  EXPECT_EQ(t.cell(26, 1).bg, vt::Colour::standard());
  t.key(VTERM_KEY_ESCAPE);
  expect_left_as_found(t, 0);
}

TEST(MenusEndToEnd, KeysOfEveryKindNeverGarbleTheMenu) {
  Work work(e2e::answers(80, 1));
  auto t = run(e2e::program_dir() / "HUB6", work);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, true); }));
  t.settle();
  // Taken after the screen has settled; a frame still being drawn would make the later comparison
  // fail for no good reason.
  std::string before = t.screen_text();
  t.function_key(1);
  t.key(VTERM_KEY_HOME);
  t.key(VTERM_KEY_UP);
  t.type("\u00e9\u20ac");
  // Sequences that no menu key sends: an unassigned function key code, a mouse report and a colour
  // reply ended by BEL, then the single bytes 01, 7F and a tab. None of their characters may end
  // up on the screen or act as a choice.
  t.send_bytes("\x1b[99~\x1b[<0;3;3M\x1b]11;rgb:0/0/0\a\x01\x7f\t");
  t.paste("xyz");
  // A lower bound, not an exact count. Waiting for the tones shows that the input has been read
  // before the screen is compared.
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.bells() >= 12; })) << t.bells();
  t.settle();
  EXPECT_EQ(t.screen_text(), before);
  EXPECT_TRUE(t.running());
  t.key(VTERM_KEY_ESCAPE);
  expect_left_as_found(t, 0);
}

TEST(MenusEndToEnd, HangupEndsTheMenuAndRestoresTheTerminal) {
  Work work;
  auto t = run(e2e::program_dir() / "HUB6", work);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, false); }));
  t.signal(SIGHUP);
  auto status = t.wait_exit();
  ASSERT_TRUE(status);
  // The process must die of SIGHUP itself, not exit with a status, so that its parent sees the
  // true cause. That is why expect_left_as_found, which wants a normal exit, is not used here.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()));
  EXPECT_FALSE(t.alternate_screen());
}

// A program planted in the working folder (and on PATH) under a program's
// name must never run.
struct Planted {
  Work work;
  testutil::TempDir bin;
  std::vector<std::string> env;
  Planted() {
    // The name is HUB6 because that is what GREET6 starts next. The script leaves its mark in the
    // current folder, which is the working folder, and the sleep keeps its text on the screen long
    // enough to be noticed.
    testutil::write_file(work.dir / "HUB6", "#!/bin/sh\ntouch planted-ran\necho PLANTED\nsleep 5\n");
    ::chmod((work.dir / "HUB6").c_str(), 0755);
    // The working folder comes first, so a search along PATH would find the planted HUB6 before
    // anything else. The system folders stay in so that the script could find touch and sleep.
    env = vt::with(vt::standard_environment(), "PATH", work.path().string() + ":/usr/bin:/bin");
  }
  bool ran() const { return fs::exists(work.dir / "planted-ran"); }
};

TEST(MenusEndToEnd, PlantedProgramInTheWorkingFolderIsNeverRun) {
  Planted p;
  auto t = run(e2e::program_dir() / "GREET6", p.work, vt::Options().environment(p.env));
  ASSERT_TRUE(t.wait_for_text(4, 19, "TREVANIC"));
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return main_menu_shown(s, false); })) << t.screen_text();
  EXPECT_FALSE(t.contains("PLANTED"));
  EXPECT_FALSE(p.ran());
  t.key(VTERM_KEY_ENTER);  // refused: the menu stays
  t.key(VTERM_KEY_ESCAPE);
  expect_left_as_found(t, 0);
  // Asked again after the exit, since the first check says nothing about what the later keys or
  // the ending may have started.
  EXPECT_FALSE(p.ran());
}

TEST(MenusEndToEnd, NextProgramThatCannotStartGoesToTheTrapNotToThePlantedOne) {
  struct Case {
    const char* what;
    const char* beside;  // content of a HUB6 beside GREET6; null: none
    const char* shown;
  };
  const Case cases[] = {
      {"missing", nullptr, "Error 53 "},
      {"not a program", "not a program\n", "Error 75 "},
  };
  for (const Case& c : cases) {
    Planted p;
    // GREET6 is copied alone, so the only HUB6 beside it is the one a case puts there. A program
    // that looked along PATH or in the working folder would find the planted one.
    fs::copy_file(e2e::program_dir() / "GREET6", p.bin / "GREET6");
    if (c.beside) {
      // The file is made executable, so the start fails because of its content and not because of
      // its permissions.
      testutil::write_file(p.bin / "HUB6", c.beside);
      ::chmod((p.bin / "HUB6").c_str(), 0755);
    }
    auto t = run(p.bin / "GREET6", p.work, vt::Options().environment(p.env));
    ASSERT_TRUE(t.wait_for_text(4, 19, "TREVANIC")) << c.what;
    t.key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_for_text(12, 12, c.shown)) << c.what << "\n" << t.screen_text();
    EXPECT_TRUE(t.wait_for_text(24, 12, " Hit any key to continue ... ...")) << c.what;
    EXPECT_FALSE(p.ran()) << c.what;
    t.type("x");
    expect_left_as_found(t, 1);
    // On once and off once: the failed start must not have gone back to the shell's screen before
    // the error was shown.
    EXPECT_EQ(t.screen_switches(), 2) << c.what;
    EXPECT_FALSE(p.ran()) << c.what;
  }
}

TEST(MenusEndToEnd, ProgramWithoutTrapGetsThePlatformReport) {
  Work work(e2e::answers(80, 1));
  testutil::TempDir bin;
  // Copied without REVIEW61, the program that choice A starts, so that start is bound to fail.
  fs::copy_file(e2e::program_dir() / "REVIEW6", bin / "REVIEW6");
  auto t = vt::Terminal({(bin / "REVIEW6").string()}, vt::Options().in(work.path()));
  ASSERT_TRUE(t.wait_for_text(1, 28, " Score Analysis: Test Two "));
  t.type("a");
  auto status = t.wait_exit();
  ASSERT_TRUE(status);
  // Status 2 sets this report apart from the error screens of the menus, which end with 1. No key
  // is awaited here: the program ends by itself.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  // On the shell's screen, after the terminal was restored.
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.contains("REVIEW6: error 53 (file not found): REVIEW61")) << t.screen_text();
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()));
}

}  // namespace
