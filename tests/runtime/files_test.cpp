/*
 * Checks the numbered file table against real files in a temporary folder. Each table is built on
 * a folder and takes plain names within it; a number given to open then stands for that file in
 * reads, writes and close. Input tests fix how text is cut into fields or lines, while output
 * tests compare the folder before and after close, since written lines must not reach the named
 * file earlier. Failures arrive as exceptions, which a small helper turns into numbers to compare.
 */
#include "runtime/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/testutil.h"

namespace {

using rt::FileMode;
using testutil::read_file;
using testutil::write_file;

// Gives 0 when the operation finishes without throwing. Only rt::FileFailure is caught, so another
// exception type escapes and fails the test.
int error_of(const std::function<void()>& op) {
  try {
    op();
  } catch (const rt::FileFailure& f) {
    return f.error.number;
  }
  return 0;
}

// Blanks after a field go as well, while those inside stay: "  x y  " reads as "x y". The last
// field has no line end, yet it is still returned before the end is reported.
TEST(Files, ReadFieldSkipsLeadingBlanksAndEndsAtCommaOrLineEnd) {
  testutil::TempDir dir;
  write_file(dir / "F", "  A\r\nB,C\n\r\n  x y  \r\nlast");
  rt::FileTable files(dir.path());
  files.open(1, "F", FileMode::kInput);
  EXPECT_EQ(files.read_field(1), "A");
  EXPECT_EQ(files.read_field(1), "B");
  EXPECT_EQ(files.read_field(1), "C");
  EXPECT_EQ(files.read_field(1), "") << "an empty line is an empty field";
  EXPECT_EQ(files.read_field(1), "x y");
  EXPECT_FALSE(files.at_end(1));
  EXPECT_EQ(files.read_field(1), "last");
  EXPECT_TRUE(files.at_end(1));
  EXPECT_EQ(error_of([&] { files.read_field(1); }), rt::kInputPastEnd);
}

TEST(Files, ReadLineKeepsCommasAndBlanksAndAcceptsCrLfAndLf) {
  testutil::TempDir dir;
  write_file(dir / "F", "  one, two \"3\"\r\nlf line\n\nend");
  rt::FileTable files(dir.path());
  files.open(1, "F", FileMode::kInput);
  EXPECT_EQ(files.read_line(1), "  one, two \"3\"");
  EXPECT_EQ(files.read_line(1), "lf line");
  EXPECT_EQ(files.read_line(1), "");
  EXPECT_EQ(files.read_line(1), "end");
  EXPECT_EQ(error_of([&] { files.read_line(1); }), rt::kInputPastEnd);
}

TEST(Files, EmptyFileIsAtEndAtOnce) {
  testutil::TempDir dir;
  write_file(dir / "T6A", "");
  rt::FileTable files(dir.path());
  files.open(1, "T6A", FileMode::kInput);
  EXPECT_TRUE(files.at_end(1));
  files.close(1);
}

TEST(Files, LongLinesAreCutAndTheRestSkipped) {
  testutil::TempDir dir;
  write_file(dir / "F", std::string(100000, 'x') + "\nnext\n");
  rt::FileTable files(dir.path());
  files.open(1, "F", FileMode::kInput);
  // The line of 100000 characters comes back as its first kMaxLine; the next read must give
  // "next", not the remainder of the x's.
  EXPECT_EQ(files.read_line(1).size(), rt::FileTable::kMaxLine);
  EXPECT_EQ(files.read_line(1), "next");
}

TEST(Files, WriteReplacesTheOldFileWholeAtClose) {
  testutil::TempDir dir;
  write_file(dir / "T6A", "old\r\n");
  rt::FileTable files(dir.path());
  files.open(1, "T6A", FileMode::kOutput);
  files.write_line(1, "A");
  files.write_line(1, "-");
  EXPECT_EQ(read_file(dir / "T6A"), "old\r\n") << "nothing replaces the file before it is closed";
  files.close(1);
  EXPECT_EQ(read_file(dir / "T6A"), "A\r\n-\r\n");
  // Counts the entries of the folder: T6A alone makes 1, so a leftover under another name would
  // make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

// Two ways to abandon output: an explicit discard, and destruction with the file still open. Each
// table has its own block so that its destructor has run before the folder is checked.
TEST(Files, AnUnfinishedWriteNeverReplacesTheFile) {
  testutil::TempDir dir;
  write_file(dir / "T6A", "old\r\n");
  {
    rt::FileTable files(dir.path());
    files.open(1, "T6A", FileMode::kOutput);
    files.write_line(1, "half");
    files.close_all(/*discard_output=*/true);
  }
  {
    rt::FileTable files(dir.path());
    files.open(1, "T6A", FileMode::kOutput);
    files.write_line(1, "half");
  }  // destroyed while open: the program unwound
  EXPECT_EQ(read_file(dir / "T6A"), "old\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, ATemporaryFileLeftByAKilledSaveGoesAtTheNextOpen) {
  testutil::TempDir dir;
  write_file(dir / "T6A", "A\r\n");
  // Only the first name fits T6A: its ending is six letters or digits. The others differ in one
  // respect each: seven characters, another file's name, or a hyphen in the ending.
  for (const char* name : {".T6A.a1B2c3", ".T6A.toolong", ".T6B.a1B2c3", ".T6A.ab-123"}) write_file(dir / name, "x");
  rt::FileTable files(dir.path());
  files.open(1, "T6A", FileMode::kInput);
  EXPECT_EQ(files.read_line(1), "A");
  EXPECT_FALSE(std::filesystem::exists(dir / ".T6A.a1B2c3"));
  for (const char* kept : {".T6A.toolong", ".T6B.a1B2c3", ".T6A.ab-123"})
    EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept << " is not a temporary file of T6A";
}

TEST(Files, CloseAllCommitsOutputAndClosesInput) {
  testutil::TempDir dir;
  write_file(dir / "IN", "x\n");
  rt::FileTable files(dir.path());
  files.open(1, "IN", FileMode::kInput);
  files.open(2, "OUT", FileMode::kOutput);
  files.write_line(2, "y");
  // Without the discard argument, close_all commits as close does, so OUT appears with its line.
  files.close_all();
  EXPECT_FALSE(files.any_open());
  EXPECT_EQ(read_file(dir / "OUT"), "y\r\n");
}

TEST(Files, ErrorNumbers) {
  testutil::TempDir dir;
  rt::FileTable files(dir.path());
  struct Case {
    const char* what;
    std::function<void()> op;
    int number;
  };
  std::filesystem::create_directory(dir / "sub");
  const Case cases[] = {
      {"missing file", [&] { files.open(1, "NOPE", FileMode::kInput); }, rt::kFileNotFound},
      {"a path", [&] { files.open(1, "sub/T6A", FileMode::kInput); }, rt::kBadFileName},
      {"a path up", [&] { files.open(1, "../T6A", FileMode::kOutput); }, rt::kBadFileName},
      {"empty name", [&] { files.open(1, "", FileMode::kInput); }, rt::kBadFileName},
      {"a folder",
       [&] {
         files.open(1, "sub", FileMode::kInput);
         files.read_line(1);
       },
       rt::kPathFileAccess},
      {"not open", [&] { files.read_line(7); }, rt::kPathFileAccess},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.op), c.number) << c.what;
    // The cases share one table and mostly reuse number 1, so whatever a case left open is dropped
    // before the next one.
    files.close_all(true);
  }
}

TEST(Files, UnwritableFolderIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  testutil::TempDir dir;
  // Read and search rights remain but not write, so no new file can be made here. The error is
  // expected from open itself, before any line is written.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  rt::FileTable files(dir.path());
  EXPECT_EQ(error_of([&] { files.open(1, "T6A", FileMode::kOutput); }), rt::kPermissionDenied);
}

// Literal numbers are used instead of the named constants, so a changed constant shows up here.
TEST(Files, ErrnoMapping) {
  EXPECT_EQ(rt::error_number_for_errno(ENOENT), 53);
  EXPECT_EQ(rt::error_number_for_errno(ENOSPC), 61);
  EXPECT_EQ(rt::error_number_for_errno(EACCES), 70);
  EXPECT_EQ(rt::error_number_for_errno(EIO), 71);
  EXPECT_EQ(rt::error_number_for_errno(ENOTDIR), 76);
  EXPECT_EQ(rt::error_number_for_errno(EXDEV), 75);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ((rt::Error{53, "T6A", 0}.describe()), "error 53 (file not found): T6A");
}

}  // namespace
