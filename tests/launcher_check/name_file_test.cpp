// `trevanic --name`: the name it refuses, and the NAME file it writes
// through a temporary file renamed into place, never through a link.
#include "launcher/name_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

TEST(NameFile, OneLineOfTextOfBoundedLength) {
  const std::vector<std::pair<std::string, bool>> names = {
      {"Ana Lima", true},
      {"Zo\xc3\xab O'Brien-Sm\xc3\xadth, 11B", true},
      {std::string(launcher::kLongestName, 'n'), true},
      {std::string(launcher::kLongestName + 1, 'n'), false},
      {"", false},
      {"   ", false},
      {"two\nlines", false},
      {"cr\r", false},
      {"tab\there", false},
      {"\x1b]0;owned\x07", false},
      {std::string("nul\0x", 5), false},
      {"del\x7f", false},
  };
  for (const auto& [name, ok] : names) EXPECT_EQ(launcher::name_problem(name).empty(), ok) << name;
}

TEST(NameFile, WrittenWholeReplacingALinkWithoutFollowingIt) {
  testutil::TempDir dir;
  std::string error;
  ASSERT_TRUE(launcher::write_name(dir.path(), "Ana Lima", error)) << error;
  EXPECT_EQ(testutil::read_file(dir / "NAME"), "Ana Lima\n");
  ASSERT_TRUE(launcher::write_name(dir.path(), "Ben", error)) << error;
  EXPECT_EQ(testutil::read_file(dir / "NAME"), "Ben\n");

  // A link planted under the name: replaced, and what it points to kept.
  testutil::write_file(dir / "elsewhere", "kept\n");
  fs::remove(dir / "NAME");
  fs::create_symlink(dir / "elsewhere", dir / "NAME");
  ASSERT_TRUE(launcher::write_name(dir.path(), "Cy", error)) << error;
  EXPECT_FALSE(fs::is_symlink(dir / "NAME"));
  EXPECT_EQ(testutil::read_file(dir / "NAME"), "Cy\n");
  EXPECT_EQ(testutil::read_file(dir / "elsewhere"), "kept\n");

  // A folder under the name: an error, and no temporary file left.
  fs::remove(dir / "NAME");
  fs::create_directory(dir / "NAME");
  EXPECT_FALSE(launcher::write_name(dir.path(), "Dee", error));
  EXPECT_FALSE(error.empty());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"NAME", "elsewhere"}));
}

}  // namespace
