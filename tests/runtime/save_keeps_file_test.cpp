// A save keeps the file as the user set it up: its permission bits, a
// symbolic link and the folder of its target; and only regular files are
// read, so that no open waits on a named pipe or a device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/files.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;
using rt::FileMode;
using testutil::read_file;
using testutil::write_file;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

void save(const fs::path& folder, const std::string& name, const std::string& line) {
  rt::FileTable files(folder);
  files.open(1, name, FileMode::kOutput);
  files.write_line(1, line);
  files.close(1);
}

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Sets the umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(SaveKeepsTheFile, PermissionBitsOfTheOldFileStay) {
  for (mode_t mode : {0600, 0640, 0644, 0664, 0444, 0660}) {
    for (mode_t mask : {022, 077}) {
      Umask umask(mask);
      testutil::TempDir dir;
      write_file(dir / "T6A", "old\r\n");
      ::chmod((dir / "T6A").c_str(), mode);
      save(dir.path(), "T6A", "new");
      EXPECT_EQ(read_file(dir / "T6A"), "new\r\n");
      EXPECT_EQ(mode_of(dir / "T6A"), mode) << std::oct << mode << " under umask " << mask;
    }
  }
}

TEST(SaveKeepsTheFile, ANewFileGetsTheUsualModeUnderTheUmask) {
  for (auto [mask, want] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}}) {
    Umask umask(mask);
    testutil::TempDir dir;
    save(dir.path(), "T6A", "new");
    EXPECT_EQ(mode_of(dir / "T6A"), want) << "umask " << std::oct << mask;
  }
}

TEST(SaveKeepsTheFile, ALinkIsFollowedAndItsTargetReplacedInItsOwnFolder) {
  struct Case {
    const char* what;
    std::string link;    // the link T6A points at, from the working folder
    std::string target;  // where the answers end up, from the other folder
  };
  const Case cases[] = {
      {"a relative link", "../other/answers", "answers"},
      {"a link to a link", "../other/hop", "answers"},
      {"a link whose target is not there yet", "../other/new-answers", "new-answers"},
  };
  for (const Case& c : cases) {
    testutil::TempDir root;
    fs::create_directory(root / "work");
    fs::create_directory(root / "other");
    write_file(root / "other" / "answers", "old\r\n");
    ::chmod((root / "other" / "answers").c_str(), 0600);
    fs::create_symlink("answers", root / "other" / "hop");
    fs::create_symlink(c.link, root / "work" / "T6A");

    save(root / "work", "T6A", "new");
    EXPECT_TRUE(fs::is_symlink(root / "work" / "T6A")) << c.what;
    EXPECT_EQ(fs::read_symlink(root / "work" / "T6A"), c.link) << c.what;
    EXPECT_EQ(read_file(root / "other" / c.target), "new\r\n") << c.what;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "other" / c.target))) << c.what;
    if (std::string(c.target) == "answers") {
      EXPECT_EQ(mode_of(root / "other" / "answers"), 0600u) << c.what;
    }
    // Nothing left of the save in either folder.
    EXPECT_EQ(entries(root / "work"), 1u) << c.what;
    EXPECT_EQ(entries(root / "other"), std::string(c.target) == "answers" ? 2u : 3u) << c.what;
  }
  // An absolute link, and the next save through it.
  testutil::TempDir work, other;
  write_file(other / "T6A", "old\r\n");
  fs::create_symlink(other / "T6A", work / "T6A");
  save(work.path(), "T6A", "first");
  save(work.path(), "T6A", "second");
  EXPECT_TRUE(fs::is_symlink(work / "T6A"));
  EXPECT_EQ(read_file(other / "T6A"), "second\r\n");
}

TEST(SaveKeepsTheFile, WhatAKilledSaveLeftBesideALinksTargetGoesAtTheNextLoad) {
  testutil::TempDir work, other;
  write_file(other / "answers", "A\r\n");
  write_file(other / ".answers.a1B2c3", "half a save");
  write_file(other / ".other.a1B2c3", "not of this file");
  fs::create_symlink(other / "answers", work / "T6A");
  rt::FileTable files(work.path());
  files.open(1, "T6A", FileMode::kInput);
  EXPECT_EQ(files.read_line(1), "A");
  EXPECT_FALSE(fs::exists(other / ".answers.a1B2c3"));
  EXPECT_TRUE(fs::exists(other / ".other.a1B2c3"));
}

TEST(SaveKeepsTheFile, ALinkThatNeverEndsIsAnError) {
  testutil::TempDir dir;
  fs::create_symlink("B", dir / "A");
  fs::create_symlink("A", dir / "B");
  rt::FileTable files(dir.path());
  try {
    files.open(1, "A", FileMode::kOutput);
    ADD_FAILURE() << "a loop of links opened";
  } catch (const rt::FileFailure& f) {
    EXPECT_EQ(f.error.number, rt::kPathFileAccess);
  }
  EXPECT_EQ(entries(dir.path()), 2u);
}

// A link owned by another user (made here by root, who may give it away;
// others cannot make one, and the test is skipped).
bool plant_foreign_link(const fs::path& target, const fs::path& link) {
  fs::create_symlink(target, link);
  return ::lchown(link.c_str(), 65534, 65534) == 0;
}

// Only links of the user running the program are followed: a link planted
// by another user, at the start of the links or further on, is error 77
// for a read and a save alike; nothing is read or written through it, its
// target is neither changed nor made, and no temporary file is left.
TEST(SaveKeepsTheFile, ALinkOfAnotherUserIsNeverFollowed) {
  struct Case {
    const char* what;
    bool own_first;     // T6A is the user's own link to the planted one
    bool target_there;  // the planted link's target exists
  };
  const Case cases[] = {
      {"T6A planted, to a file", false, true},
      {"T6A planted, to a file not there yet", false, false},
      {"the user's T6A, to a planted link", true, true},
  };
  for (const Case& c : cases) {
    for (FileMode mode : {FileMode::kInput, FileMode::kOutput}) {
      SCOPED_TRACE(std::string(c.what) + (mode == FileMode::kInput ? ", read" : ", saved"));
      testutil::TempDir work, other, notes;
      if (c.target_there) write_file(notes / "notes", "the student's notes\n");
      const fs::path planted = c.own_first ? other / "planted" : work / "T6A";
      if (!plant_foreign_link(notes / "notes", planted)) GTEST_SKIP() << "only root can give a link away";
      if (c.own_first) fs::create_symlink(planted, work / "T6A");

      rt::FileTable files(work.path());
      try {
        files.open(1, "T6A", mode);
        ADD_FAILURE() << "opened";
      } catch (const rt::FileFailure& f) {
        EXPECT_EQ(f.error.number, rt::kForeignLink);
        EXPECT_EQ(f.error.file, "T6A");
      }
      EXPECT_FALSE(files.any_open());
      if (c.target_there) {
        EXPECT_EQ(read_file(notes / "notes"), "the student's notes\n");
      }
      EXPECT_EQ(entries(notes.path()), c.target_there ? 1u : 0u);
      EXPECT_TRUE(fs::is_symlink(work / "T6A"));
      EXPECT_EQ(entries(work.path()), 1u);
      EXPECT_EQ(entries(other.path()), c.own_first ? 1u : 0u);
    }
  }
}

// What a killed save left beside a planted link's target is not the
// program's to remove.
TEST(SaveKeepsTheFile, NothingIsRemovedBesideAPlantedLinksTarget) {
  testutil::TempDir work, other;
  write_file(other / "answers", "A\r\n");
  write_file(other / ".answers.a1B2c3", "someone else's");
  if (!plant_foreign_link(other / "answers", work / "T6A")) GTEST_SKIP() << "only root can give a link away";
  rt::FileTable files(work.path());
  EXPECT_THROW(files.open(1, "T6A", FileMode::kInput), rt::FileFailure);
  EXPECT_TRUE(fs::exists(other / ".answers.a1B2c3"));
}

TEST(OnlyRegularFilesAreRead, ANamedPipeADirectoryOrADeviceIsABadFileAtOnce) {
  testutil::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0600), 0);
  fs::create_directory(dir / "DIR");
  fs::create_symlink("/dev/zero", dir / "DEVICE");
  fs::create_symlink("PIPE", dir / "TOPIPE");
  for (const char* name : {"PIPE", "DIR", "DEVICE", "TOPIPE"}) {
    rt::FileTable files(dir.path());
    try {
      files.open(1, name, FileMode::kInput);  // a named pipe with no writer would wait here for ever
      ADD_FAILURE() << name << " opened";
    } catch (const rt::FileFailure& f) {
      EXPECT_EQ(f.error.number, rt::kPathFileAccess) << name;
      EXPECT_EQ(f.error.file, name);
    }
    EXPECT_FALSE(files.any_open()) << name;
  }
  // A regular file behind a link reads as before, and blocks nowhere.
  write_file(dir / "REAL", "x\r\n");
  fs::create_symlink("REAL", dir / "T6A");
  rt::FileTable files(dir.path());
  files.open(1, "T6A", FileMode::kInput);
  EXPECT_EQ(files.read_line(1), "x");
  EXPECT_TRUE(files.at_end(1));
}

}  // namespace
