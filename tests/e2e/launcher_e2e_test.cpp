// The launcher: the working folder it prepares, its messages, and the
// installed layout it finds its files in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "e2e.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted to make failures come out in the
// same order on each run. Only the last part of each path is kept, which lets a caller join the
// name to either folder.
std::vector<std::string> bundled_names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(e2e::source_dir() / "data")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The comparison goes one way: each bundled file must be in the folder with the same bytes, while
// extra files there go unnoticed.
void expect_same_files(const fs::path& folder) {
  for (const std::string& name : bundled_names())
    EXPECT_EQ(testutil::read_file(folder / name), testutil::read_file(e2e::source_dir() / "data" / name)) << name;
}

// Callers pass the options alone. The list is taken by value, so putting the launcher's path in
// front changes only this copy; the staged install test passes its own launcher path.
vt::Terminal launch(std::vector<std::string> args, std::vector<std::string> env = vt::standard_environment(),
                    const fs::path& launcher = e2e::program_dir() / "trevanic") {
  args.insert(args.begin(), launcher.string());
  return vt::Terminal(args, vt::Options().environment(std::move(env)));
}

// Takes only the terminal, so it can be handed to wait_for as the condition to wait on.
bool title_shown(const vt::Terminal& t) { return t.text_at(4, 19, 8) == "TREVANIC"; }

// An ASSERT in a helper returns from the helper only, so a program that does not end fails the
// test here but does not stop the caller's loop.
void quit_from_title(vt::Terminal& t) {
  t.key(VTERM_KEY_ESCAPE);
  auto status = t.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()));
}

TEST(Launcher, FirstStartFillsTheDefaultFolderAndStartsTheTitle) {
  struct Case {
    const char* what;
    bool xdg;  // XDG_DATA_HOME set
    // Null stands for the folder "xdg" below the temporary home, whose path is not known until the
    // case runs. Read only when xdg is true.
    const char* xdg_value;
    const char* folder;  // below the temporary home
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", true, nullptr, "xdg/trevanic"},
      {"no XDG_DATA_HOME", false, nullptr, ".local/share/trevanic"},
      {"relative XDG_DATA_HOME is ignored", true, "relative/path", ".local/share/trevanic"},
  };
  for (const Case& c : cases) {
    testutil::TempDir home;
    // The variable is taken out first so that the second case runs with it really unset, and HOME
    // is moved so that the default folder falls inside the temporary one.
    auto env = vt::with(vt::without(vt::standard_environment(), "XDG_DATA_HOME"), "HOME", home.path().string());
    // In the third case the value "relative/path" is passed on as it stands, and the files are
    // then expected below HOME, in .local/share/trevanic, just as if the variable were unset.
    if (c.xdg) env = vt::with(env, "XDG_DATA_HOME", c.xdg_value ? c.xdg_value : (home / "xdg").string());
    auto t = launch({}, env);
    ASSERT_TRUE(t.wait_for(title_shown)) << c.what << "\n" << t.screen_text();
    fs::path folder = home / c.folder;
    expect_same_files(folder);
    // GREET6 runs in that folder.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(t.pid()) + "/cwd"), fs::canonical(folder)) << c.what;
    // This has to come after the check of the cwd link, which can be read only while the process
    // lives.
    quit_from_title(t);
  }
}

TEST(Launcher, KeepsWhatIsThereAndAddsWhatIsMissing) {
  testutil::TempDir work;
  // With these answers the menu offers Score Analysis, which it does not do for a plain
  // answers(80). The last step of the test relies on that difference.
  const std::string answers = e2e::answers(80, 30, 'B');
  testutil::write_file(work / "T6A", answers);
  testutil::write_file(work / "SAT6A0", "my own copy\r\n");
  auto t = launch({"--dir", work.path().string()});
  ASSERT_TRUE(t.wait_for(title_shown)) << t.screen_text();
  EXPECT_EQ(testutil::read_file(work / "T6A"), answers);
  EXPECT_EQ(testutil::read_file(work / "SAT6A0"), "my own copy\r\n");
  // T6B and MESS6A5 were not written above, so they can only have come from the launcher, even
  // though the folder already existed and was partly filled.
  EXPECT_EQ(testutil::read_file(work / "T6B"), testutil::read_file(e2e::source_dir() / "data" / "T6B"));
  EXPECT_EQ(testutil::read_file(work / "MESS6A5"), testutil::read_file(e2e::source_dir() / "data" / "MESS6A5"));
  // Nothing of the launcher's own is left behind.
  for (const auto& e : fs::directory_iterator(work.path())) {
    // A directory entry's name has at least one character, so front() is defined. The second check
    // looks anywhere in the name: "T6B.new-1" would fail it although it does not start with a dot.
    std::string name = e.path().filename();
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
  }
  // And the answers it kept are the ones the menu sees.
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(12, 28, "[C]   Score Analysis")) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_exit());
}

TEST(Launcher, UnusableFolderGivesAClearMessage) {
  testutil::TempDir tmp;
  // A plain file where a folder is needed: the first case asks for a folder below it, the second
  // for the file itself as the folder.
  testutil::write_file(tmp / "a-file", "x");
  struct Case {
    std::string folder;
    const char* message;
  };
  const Case cases[] = {
      {(tmp / "a-file" / "sub").string(), "trevanic: cannot make the folder "},
      {(tmp / "a-file").string(), "trevanic: cannot make the folder "},
      // No one may make files here, root included.
      {"/proc/1", "trevanic: cannot write in the folder /proc/1"},
  };
  for (const Case& c : cases) {
    auto t = launch({"--dir", c.folder});
    auto status = t.wait_exit();
    ASSERT_TRUE(status) << c.folder;
    // Status 1 is for a folder that cannot be used; wrong options give 2 in the next test.
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.folder << ": " << *status;
    EXPECT_TRUE(t.contains(c.message)) << t.screen_text();
    // The message must stand on the ordinary screen, where it stays readable after the launcher
    // has ended.
    EXPECT_FALSE(t.alternate_screen());
  }
}

TEST(Launcher, HelpVersionAndWrongUse) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* shown;
  };
  // Each case looks for one string, so --help runs twice: once for its usage line and once for the
  // sound option.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: trevanic [--dir DIR]"},
      {{"--version"}, 0, "trevanic 1.0.0"},
      {{"--frobnicate"}, 2, "trevanic: unknown option --frobnicate"},
      {{"--dir"}, 2, "trevanic: missing folder after --dir"},
      {{"--help"}, 0, "--sound=auto|pcm|bell|off"},
      {{"--sound=loud"}, 2, "trevanic: --sound takes auto, pcm, bell or off"},
  };
  for (const Case& c : cases) {
    auto t = launch(c.args);
    auto status = t.wait_exit();
    ASSERT_TRUE(status);
    // launch put the program's path into its own copy of the list, so args[0] here is still the
    // option under test.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << c.args[0] << ": " << *status;
    EXPECT_TRUE(t.contains(c.shown)) << t.screen_text();
  }
}

TEST(Launcher, StagedInstallFindsItsFilesAndItsPrograms) {
  testutil::TempDir stage, work;
  // DESTDIR is put in front of the prefix: a file meant for /usr/bin lands in the stage's usr/bin,
  // while the install itself still believes in /usr. The quotes keep paths with spaces whole.
  std::string cmd = "DESTDIR='" + stage.path().string() +
                    "' '" TREVANIC_CMAKE "' --install '" TREVANIC_BUILD "' --prefix /usr >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  fs::path usr = stage / "usr";
  for (const char* p : {"bin/trevanic", "bin/trevanic-check", "libexec/trevanic/GREET6", "libexec/trevanic/HUB6",
                        "libexec/trevanic/REVIEW6", "share/trevanic/T6A", "share/trevanic/T6B",
                        "share/man/man1/trevanic.1", "share/doc/trevanic/copyright"})
    EXPECT_TRUE(fs::exists(usr / p)) << p;
  // Only the launcher and the content checker are on the PATH.
  for (const char* p : {"bin/GREET6", "bin/HUB6", "bin/EXAM6A", "bin/REVIEW61"}) EXPECT_FALSE(fs::exists(usr / p)) << p;
  // The man page names the folders of this install.
  const std::string man = testutil::read_file(usr / "share/man/man1/trevanic.1");
  // The page must name the final folders, without the stage in front. The newlines on both sides
  // make the match a whole line, so a longer path that merely begins the same way does not pass.
  EXPECT_NE(man.find("\n.I /usr/share/trevanic\n"), std::string::npos) << man;
  EXPECT_NE(man.find("\n.I /usr/libexec/trevanic\n"), std::string::npos) << man;
  auto t = launch({"--dir", work.path().string()}, vt::standard_environment(), usr / "bin" / "trevanic");
  ASSERT_TRUE(t.wait_for(title_shown)) << t.screen_text();
  expect_same_files(work.path());
  // The process started as the launcher and is now GREET6 under the same pid, so the launcher was
  // replaced, not left waiting as a parent. The path must lie in the stage, which rules out
  // programs taken from the build folder.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(t.pid()) + "/exe"), usr / "libexec/trevanic/GREET6");
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu "));
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(t.pid()) + "/exe"), usr / "libexec/trevanic/HUB6");
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_exit());
}

}  // namespace
