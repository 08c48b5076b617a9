// The real launcher on a pseudo-terminal with a damaged answer file: the
// question, the answers to it, no terminal to ask on, and a named pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

#include "support/testutil.h"
#include "testtwo/answer_file.h"
#include "vtdriver.h"

namespace {

namespace fs = std::filesystem;
using testutil::lines;

fs::path program_dir() {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  return dir && *dir ? fs::path(dir) : fs::path(TREVANIC_BUILT_PROGRAMS);
}

vt::Terminal launch(const fs::path& work) {
  return vt::Terminal({(program_dir() / "trevanic").string(), "--dir", work.string()});
}

// The launcher's lines run past the window's width and wrap: they are
// looked for in what was written, not on the screen.
bool said(const vt::Terminal& t, std::string_view text) { return t.output().find(text) != std::string::npos; }
// The whole output so far is searched, so text from an earlier question matches as well: a caller
// that waits for a later one needs words that only it has, such as "T6B is damaged".
bool wait_said(vt::Terminal& t, std::string_view text) {
  return t.wait_for([text](const vt::Terminal& s) { return said(s, text); });
}

// Eight cells from column 19 of row 4 hold the title. Tests wait for it as the sign that the
// launcher's look at the files is over, and check that it is not there while a question is open.
bool title_shown(const vt::Terminal& t) { return t.text_at(4, 19, 8) == "TREVANIC"; }

// The names in the folder that hold a damaged file kept aside.
std::vector<std::string> kept_files(const fs::path& work, const std::string& name) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(work))
    if (e.path().filename().string().starts_with(name + ".damaged-")) out.push_back(e.path().filename());
  return out;
}

// The assertion leaves only this helper, not the test that called it, so it guards the use of
// *status here and nothing after the call.
void quit_from_title(vt::Terminal& t) {
  t.key(VTERM_KEY_ESCAPE);
  auto status = t.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// make gets the full path of T6A and puts the damage there. question stops at ".damaged-" because
// the time that follows differs from run to run; question_start stops earlier, at the part that is
// also said when there is no terminal.
struct Damage {
  const char* what;
  std::function<void(const fs::path& t6a)> make;
  const char* question;  // what the question says is wrong
  const char* question_start;
};

// Tests below pick entries by index, 0 for the short file and 2 for the named pipe, so a new entry
// belongs at the end.
const Damage kDamages[] = {
    {"short", [](const fs::path& p) { testutil::write_file(p, lines(40, "B")); },
     "T6A is damaged (has 40 lines of 80). Keep it as T6A.damaged-", "T6A is damaged (has 40 lines of 80)"},
    {"a record never written", [](const fs::path& p) { testutil::write_file(p, lines(5, "-") + lines(75, "Z")); },
     "T6A is damaged (has \"Z\" on line 6, not -, P or A-E). Keep it as T6A.damaged-",
     "T6A is damaged (has \"Z\" on line 6, not -, P or A-E)"},
    {"named pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); },
     "T6A is damaged (is a named pipe, not a file). Keep it as T6A.damaged-",
     "T6A is damaged (is a named pipe, not a file)"},
    {"folder", [](const fs::path& p) { fs::create_directory(p); },
     "T6A is damaged (is a folder, not a file). Keep it as T6A.damaged-", "T6A is damaged (is a folder, not a file)"},
};

TEST(LauncherCheck, YesKeepsTheDamagedFileAndStartsWithAFreshOne) {
  for (const Damage& d : kDamages) {
    testutil::TempDir work;
    d.make(work / "T6A");
    const auto before = fs::symlink_status(work / "T6A").type();
    auto t = launch(work.path());
    ASSERT_TRUE(wait_said(t, d.question)) << d.what << "\n" << t.output();
    ASSERT_TRUE(wait_said(t, " and start with a fresh empty one? [y/N] ")) << d.what << "\n" << t.output();
    EXPECT_FALSE(title_shown(t)) << "the chain waits for the answer";
    t.type("y");
    t.key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_for(title_shown)) << d.what << "\n" << t.screen_text();
    const auto kept = kept_files(work.path(), "T6A");
    ASSERT_EQ(kept.size(), 1u) << d.what;
    // The match covers the whole name, such as T6A.damaged-20250102-030405, so a number added for
    // a name already taken would fail too.
    EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(T6A\.damaged-\d{8}-\d{6})"))) << kept[0];
    EXPECT_EQ(fs::symlink_status(work / kept[0]).type(), before) << d.what << ": kept as it was";
    if (before == fs::file_type::regular) {
      EXPECT_NE(testutil::read_file(work / kept[0]), testtwo::answer_file::fresh(80)) << d.what;
    }
    EXPECT_EQ(testutil::read_file(work / "T6A"), testtwo::answer_file::fresh(80)) << d.what;
    EXPECT_EQ(testutil::read_file(work / "T6B"), testtwo::answer_file::fresh(65)) << d.what << ": T6B untouched";
    // The fresh file is one the main menu reads: no answers, no analysis.
    t.key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << d.what << "\n" << t.screen_text();
    EXPECT_TRUE(t.wait_for_text(12, 28, "[Esc] Quit")) << d.what;
    t.key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_exit()) << d.what;
  }
}

TEST(LauncherCheck, AnythingButYesLeavesEverythingAndTheMainMenuNamesTheFile) {
  struct Case {
    // The empty answer is Enter alone, which counts as no, as the capital N in the question says.
    const char* answer;
    const Damage& damage;
    const char* error;
    const char* told;
  };
  const Case cases[] = {
      {"n", kDamages[0], "Error 62 ", "The answer file T6A has 40 lines of 80."},
      {"", kDamages[0], "Error 62 ", "The answer file T6A has 40 lines of 80."},
      {"whatever", kDamages[0], "Error 62 ", "The answer file T6A has 40 lines of 80."},
      // A pipe hangs nothing: not the launcher, not HUB6.
      {"N", kDamages[2], "Error 75 ", "The answer file T6A is a named pipe, not a file."},
  };
  for (const Case& c : cases) {
    testutil::TempDir work;
    c.damage.make(work / "T6A");
    // This stays empty for the pipe, which cannot be read without blocking, and the empty text
    // then skips the comparison after the start.
    const std::string before = fs::is_regular_file(work / "T6A") ? testutil::read_file(work / "T6A") : "";
    auto t = launch(work.path());
    ASSERT_TRUE(wait_said(t, "[y/N] ")) << c.answer << "\n" << t.output();
    t.type(c.answer);
    t.key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_for(title_shown)) << c.answer << "\n" << t.screen_text();
    EXPECT_TRUE(kept_files(work.path(), "T6A").empty()) << c.answer;
    if (!before.empty()) {
      EXPECT_EQ(testutil::read_file(work / "T6A"), before) << c.answer;
    }
    t.key(VTERM_KEY_ENTER);
    // The number depends on the damage, 62 for a short file and 75 for a pipe; the blank after it
    // keeps a longer number from matching.
    ASSERT_TRUE(t.wait_for_text(12, 12, c.error)) << c.answer << "\n" << t.screen_text();
    EXPECT_TRUE(t.wait_for_text(14, 12, c.told)) << c.answer << "\n" << t.screen_text();
    EXPECT_TRUE(t.wait_for_text(15, 12, "Start trevanic again to set it aside and begin with a fresh one."));
    t.type(" ");
    auto status = t.wait_exit();
    ASSERT_TRUE(status) << c.answer;
    // A key on the error screen ends the chain with status 1, where Esc at the title gives 0. The
    // terminal modes must be back as they were before the start in this case too.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now()));
  }
}

// The files are asked about in turn, T6A first, and each answer counts for its own file: y
// replaces T6A, n leaves T6B at its 20 lines. Waiting for the second question keeps its answer
// from being typed early.
TEST(LauncherCheck, OneQuestionForEachDamagedFile) {
  testutil::TempDir work;
  testutil::write_file(work / "T6A", lines(10, "-"));
  testutil::write_file(work / "T6B", lines(20, "-"));
  auto t = launch(work.path());
  ASSERT_TRUE(wait_said(t, "T6A is damaged (has 10 lines of 80)")) << t.output();
  t.type("y");
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(wait_said(t, "T6B is damaged (has 20 lines of 65)")) << t.output();
  t.type("n");
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for(title_shown)) << t.screen_text();
  EXPECT_EQ(testutil::read_file(work / "T6A"), testtwo::answer_file::fresh(80));
  EXPECT_EQ(kept_files(work.path(), "T6A").size(), 1u);
  EXPECT_EQ(testutil::read_file(work / "T6B"), lines(20, "-"));
  EXPECT_TRUE(kept_files(work.path(), "T6B").empty());
  quit_from_title(t);
}

TEST(LauncherCheck, HealthyFilesAreNotAskedAbout) {
  testutil::TempDir work;
  testutil::write_file(work / "T6A", lines(80, "-") + "extra\r\n");
  testutil::write_file(work / "T6B", "");
  auto t = launch(work.path());
  ASSERT_TRUE(t.wait_for(title_shown)) << t.screen_text();
  // This is checked only once the title is up, when the look at the files is over; earlier, the
  // absence of the word would prove nothing.
  EXPECT_FALSE(said(t, "damaged"));
  EXPECT_TRUE(kept_files(work.path(), "T6A").empty());
  quit_from_title(t);
}

TEST(LauncherCheck, WithoutATerminalOnStdinItDoesNotAskAndStartsAsItWould) {
  // Standard input is a pipe here, but output is still the terminal. The shell gives the first
  // word after its script to $0, the program, and the next to $1, the folder. A pipeline ends with
  // the status of its last command, so the 2 checked below is the launcher's.
  for (const Damage& d : {kDamages[0], kDamages[2]}) {
    testutil::TempDir work;
    d.make(work / "T6A");
    const auto before = fs::symlink_status(work / "T6A").type();
    const std::string content = before == fs::file_type::regular ? testutil::read_file(work / "T6A") : "";
    // A "y" waits on the pipe: it must not be taken for an answer.
    vt::Terminal t({"/bin/sh", "-c", "printf 'y\\n' | exec \"$0\" --dir \"$1\"", (program_dir() / "trevanic").string(),
                    work.path().string()});
    auto status = t.wait_exit();
    ASSERT_TRUE(status) << d.what << "\n" << t.screen_text();
    // The launcher ends its line with LF; the terminal's output processing turns that into the CR
    // LF looked for here.
    EXPECT_TRUE(said(t, std::string("trevanic: ") + d.question_start +
                            "; not asking what to do, as there is no terminal to answer on; starting as it is\r\n"))
        << d.what << "\n"
        << t.output();
    EXPECT_FALSE(said(t, "[y/N]")) << t.output();
    // The chain started as it would have: GREET6 itself says it needs a terminal.
    EXPECT_TRUE(said(t, "GREET6: standard input and output must be a terminal")) << t.output();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    EXPECT_TRUE(kept_files(work.path(), "T6A").empty()) << d.what;
    EXPECT_EQ(fs::symlink_status(work / "T6A").type(), before) << d.what << ": T6A as it was";
    if (before == fs::file_type::regular) {
      EXPECT_EQ(testutil::read_file(work / "T6A"), content) << d.what;
    }
  }
}

// --name at a start: NAME holds it, then the programs start as ever; a name
// refused starts nothing and writes nothing.
TEST(LauncherName, TheNameIsKeptInNameAndTheTestStarts) {
  testutil::TempDir work;
  vt::Terminal t({(program_dir() / "trevanic").string(), "--dir", work.path().string(), "--name", "Ana Lima"});
  ASSERT_TRUE(t.wait_for(title_shown)) << t.screen_text();
  // The name is stored before the programs start, so once the title is up the file can be read
  // without a further wait. It holds the name and one LF.
  EXPECT_EQ(testutil::read_file(work / "NAME"), "Ana Lima\n");
  quit_from_title(t);

  testutil::TempDir other;
  // This run uses the other spelling, with the value after "=". The LF inside the value makes it
  // two lines, which is refused with status 2.
  vt::Terminal refused({(program_dir() / "trevanic").string(), "--dir", other.path().string(), "--name=two\nlines"});
  const auto status = refused.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  EXPECT_TRUE(said(refused, "--name takes one line of text")) << refused.output();
  EXPECT_FALSE(fs::exists(other / "NAME"));
  // A normal start puts missing answer files in place, so the absence of T6A shows that the
  // launcher stopped before that step.
  EXPECT_FALSE(fs::exists(other / "T6A"));
}

}  // namespace
