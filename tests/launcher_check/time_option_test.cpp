// trevanic --time: 1.5 and 2 (and 1) are taken; any other value is refused
// with one line and status 2, before anything in the folder is touched.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

// An empty TREVANIC_PROGRAM_DIR counts as unset. Taken as it is, it would give the bare name
// "trevanic", which the shell would look up in PATH instead of the build's folder.
fs::path launcher() {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  return (dir && *dir ? fs::path(dir) : fs::path(TREVANIC_BUILT_PROGRAMS)) / "trevanic";
}

TEST(TimeOption, AnyOtherValueIsRefusedWithOneLine) {
  struct Case {
    const char* arguments;
    const char* line;
  };
  const Case cases[] = {
      {"--time=3", "trevanic: --time takes 1.5 or 2 (45 or 60 minutes a section) or 1, not \"3\"\n"},
      {"--time=1.50", "trevanic: --time takes 1.5 or 2 (45 or 60 minutes a section) or 1, not \"1.50\"\n"},
      {"--time=", "trevanic: --time takes 1.5 or 2 (45 or 60 minutes a section) or 1, not \"\"\n"},
      {"--time two", "trevanic: --time takes 1.5 or 2 (45 or 60 minutes a section) or 1, not \"two\"\n"},
      {"--time=-2", "trevanic: --time takes 1.5 or 2 (45 or 60 minutes a section) or 1, not \"-2\"\n"},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    const fs::path work = dir / "work";
    // The paths are quoted but the arguments are not, so the shell splits "--time two" into two
    // words and the separate form of the option is tried as well as "--time=".
    const std::string command = "'" + launcher().string() + "' --dir '" + work.string() + "' " + c.arguments +
                                " </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    // system() gives a wait status, not the exit code, hence the macros; a launcher the shell
    // cannot find ends with 127 and so fails the check for 2.
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << c.arguments << ": " << raw;
    EXPECT_EQ(testutil::read_file(dir / "err"), c.line) << c.arguments;
    EXPECT_EQ(testutil::read_file(dir / "out"), "") << c.arguments;
    // The test itself only names this folder, so finding it would mean the launcher made it before
    // refusing the value.
    EXPECT_FALSE(fs::exists(work)) << c.arguments << ": the folder is not made";
  }
}

TEST(TimeOption, TheHelpNamesIt) {
  testutil::TempDir dir;
  const std::string command = "'" + launcher().string() + "' --help >'" + (dir / "out").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string help = testutil::read_file(dir / "out");
  EXPECT_NE(help.find("[--time=1.5|2]"), std::string::npos) << help;
  EXPECT_NE(help.find("  --time=1.5|2 extended time"), std::string::npos) << help;
}

}  // namespace
