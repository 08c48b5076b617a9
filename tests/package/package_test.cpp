// The Debian package: its name, its fields, what it holds, and the program
// started from a root it was unpacked into, away from the build.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "e2e/vtdriver.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

// The standard output of a shell command, without its last newline; fails
// the test when the command does.
std::string output_of(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return out;
  }
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = ::pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(DebianPackage, UnpackedIntoAScratchRootRunsTheChain) {
  testutil::TempDir out, root, work;
  output_of("'" TREVANIC_CPACK "' -G DEB --config '" TREVANIC_BUILD "/CPackConfig.cmake' -B " + quoted(out.path()) +
            " >/dev/null");
  const fs::path deb = out / ("trevanic_" TREVANIC_VERSION "_" + output_of("dpkg --print-architecture") + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb)) << deb;

  EXPECT_EQ(output_of("dpkg-deb -f " + quoted(deb) + " Package"), "trevanic");
  EXPECT_EQ(output_of("dpkg-deb -f " + quoted(deb) + " Version"), TREVANIC_VERSION);
  const std::string depends = output_of("dpkg-deb -f " + quoted(deb) + " Depends");
  EXPECT_NE(depends.find("libtinfo6"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("libasound2") != std::string::npos, bool(TREVANIC_WITH_ALSA)) << depends;

  output_of("dpkg -x " + quoted(deb) + " " + quoted(root.path()));
  const fs::path usr = root / "usr";
  for (const char* p : {"bin/trevanic", "bin/trevanic-check", "libexec/trevanic/GREET6", "libexec/trevanic/HUB6",
                        "libexec/trevanic/EXAM6A", "libexec/trevanic/EXAM6B", "libexec/trevanic/REVIEW6",
                        "libexec/trevanic/REVIEW61", "libexec/trevanic/REVIEW62", "share/trevanic/T6A",
                        "share/trevanic/T6B", "share/man/man1/trevanic.1", "share/doc/trevanic/copyright"})
    EXPECT_TRUE(fs::is_regular_file(usr / p)) << p;
  EXPECT_FALSE(fs::exists(usr / "bin/GREET6"));
  EXPECT_NE(testutil::read_file(usr / "share/man/man1/trevanic.1").find("\n.I /usr/libexec/trevanic\n"),
            std::string::npos);

  EXPECT_EQ(output_of(quoted(usr / "bin/trevanic") + " --version"), "trevanic " TREVANIC_VERSION);

  // The launcher fills the working folder and starts GREET6 from the
  // unpacked programs' folder; Esc on the title ends the chain.
  vt::Terminal t({(usr / "bin/trevanic").string(), "--dir", work.path().string()},
                 vt::Options().environment(vt::standard_environment()));
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.text_at(4, 19, 8) == "TREVANIC"; })) << t.screen_text();
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(t.pid()) + "/exe"), usr / "libexec/trevanic/GREET6");
  EXPECT_TRUE(fs::is_regular_file(work / "T6A"));
  t.key(VTERM_KEY_ESCAPE);
  auto status = t.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
