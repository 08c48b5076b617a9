// The look at one answer file, and the setting aside of a damaged one.
#include "launcher/answer_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/testutil.h"
#include "testtwo/answer_file.h"

namespace {

namespace fs = std::filesystem;
using testtwo::answer_file::Fault;
using testutil::lines;

fs::path bundled(const char* name) {
  const char* dir = std::getenv("TREVANIC_SOURCE_DIR");
  return fs::path(dir && *dir ? dir : TREVANIC_SOURCE) / "data" / name;
}

// Each case pairs a file's content with the fault and the exact words of describe(), which are
// empty when nothing is wrong. They are compared in full because the launcher's messages carry
// them inside brackets.
TEST(AnswerFile, InspectTellsWhatIsWrong) {
  struct Case {
    const char* what;
    std::string content;
    bool check_records;
    Fault fault;
    const char* told;
  };
  const std::string fresh = lines(80, "-");
  const Case cases[] = {
      {"fresh", fresh, true, Fault::kNone, ""},
      {"empty: a fresh start too", "", true, Fault::kNone, ""},
      {"answers of every kind",
       lines(40, "-") + lines(20, "P") + lines(4, "A") + lines(4, "B") + lines(4, "C") + lines(4, "D") + lines(4, "E"),
       true, Fault::kNone, ""},
      {"an empty record", "\r\n" + lines(79, "-"), true, Fault::kBadRecord, "has \"\" on line 1, not -, P or A-E"},
      {"a last line without its end", lines(79, "-") + "B", true, Fault::kNone, ""},
      {"lines past the last question are not read", fresh + "garbage\r\n", true, Fault::kNone, ""},
      {"short", lines(40, "-"), true, Fault::kShort, "has 40 lines of 80"},
      {"one line", "A", true, Fault::kShort, "has 1 line of 80"},
      {"lone CRs end lines", "-\r-\r-\r", true, Fault::kShort, "has 3 lines of 80"},
      {"a record the modules never write", lines(2, "-") + "X\r\n" + lines(77, "-"), true, Fault::kBadRecord,
       "has \"X\" on line 3, not -, P or A-E"},
      {"a lower-case letter", "a\r\n" + lines(79, "-"), true, Fault::kBadRecord,
       "has \"a\" on line 1, not -, P or A-E"},
      {"two records on a line", "A,B\r\n" + lines(79, "-"), true, Fault::kBadRecord,
       "has \"A,B\" on line 1, not -, P or A-E"},
      {"control bytes are shown as codes", "\x1b[2J\r\n" + lines(79, "-"), true, Fault::kBadRecord,
       "has \"\\x1B[2J\" on line 1, not -, P or A-E"},
      {"a long record is cut", std::string(40, 'Z') + "\r\n" + lines(79, "-"), true, Fault::kBadRecord,
       "has \"ZZZZZZZZZZZZZZZZ...\" on line 1, not -, P or A-E"},
      {"records unchecked", lines(80, "X"), false, Fault::kNone, ""},
      {"short, records unchecked", lines(40, "X"), false, Fault::kShort, "has 40 lines of 80"},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    testutil::write_file(dir / "T6A", c.content);
    // 80 is the number of records wanted, and nothing after them counts: an 81st line "garbage"
    // does no harm, while 79 lines and a last "B" without a line end still make 80.
    const testtwo::answer_file::Finding f = testtwo::answer_file::inspect(dir / "T6A", 80, c.check_records);
    EXPECT_EQ(f.fault, c.fault) << c.what;
    EXPECT_EQ(f.describe(), c.told) << c.what;
  }
  // Blanks around a record are not part of it, and LF alone ends a line.
  testutil::TempDir dir;
  // One file tries both rules. If LF did not end a line, its 80 records would not count as 80
  // lines; if the blanks belonged to the record, the first one would be kBadRecord.
  std::string spaced;
  for (int i = 0; i < 80; ++i) spaced += "  C \n";
  testutil::write_file(dir / "T6A", spaced);
  EXPECT_EQ(testtwo::answer_file::inspect(dir / "T6A", 80, true).fault, Fault::kNone);
}

// inspect has to settle what kind of thing a path leads to before it opens it, because opening a
// named pipe for reading blocks until a writer comes.
TEST(AnswerFile, WhatIsNotARegularFileIsNeverOpened) {
  testutil::TempDir dir;
  fs::create_directory(dir / "folder");
  ::mkfifo((dir / "pipe").c_str(), 0644);
  fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  // A writer waits on the pipe: an open of it would go through and read an
  // empty (fresh) file instead of hanging.
  std::thread writer([p = dir / "pipe"] {
    // This open blocks until something opens the pipe for reading, so the thread rests here while
    // the cases run.
    int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  });
  struct Case {
    const char* name;
    Fault fault;
    const char* told;
  };
  const Case cases[] = {
      {"folder", Fault::kNotAFile, "is a folder, not a file"},
      {"pipe", Fault::kNotAFile, "is a named pipe, not a file"},
      {"link-to-pipe", Fault::kNotAFile, "is a named pipe, not a file"},
      {"dangling", Fault::kUnreadable, "cannot be read (a link to a file that is not there)"},
      {"missing", Fault::kMissing, "is missing"},
  };
  for (const Case& c : cases) {
    const testtwo::answer_file::Finding f = testtwo::answer_file::inspect(dir / c.name, 80, true);
    EXPECT_EQ(f.fault, c.fault) << c.name;
    EXPECT_EQ(f.describe(), c.told) << c.name;
  }
  // not_a_file gives the kind alone, without the words describe() puts around it, and follows the
  // link to find it. A missing path gives no value, so an absent file is not mistaken for one of
  // the wrong kind.
  EXPECT_EQ(testtwo::answer_file::not_a_file(dir / "link-to-pipe"), "a named pipe");
  EXPECT_EQ(testtwo::answer_file::not_a_file(dir / "missing"), std::nullopt);
  // With O_NONBLOCK this open returns at once even if no writer is waiting. The descriptor is
  // closed only after the join, so a writer thread that reaches its own open late still finds a
  // reader and cannot block the join.
  int fd = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // lets the writer go
  writer.join();
  ::close(fd);
}

// A link another user owns is never followed, however healthy the file it
// leads to (made here by root, who may give a link away).
TEST(AnswerFile, ALinkOfAnotherUserIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link away";
  testutil::TempDir dir, other;
  testutil::write_file(other / "answers", lines(80, "-"));
  fs::create_symlink(other / "answers", dir / "planted");
  // lchown changes the link itself, where chown would follow it and give away the file behind it.
  ASSERT_EQ(::lchown((dir / "planted").c_str(), 65534, 65534), 0);
  // The first link is the test's own and only the second belongs to someone else, so a look at the
  // first link alone would let it pass. The case "own" shows that links as such are accepted.
  fs::create_symlink(dir / "planted", dir / "own-to-planted");
  fs::create_symlink(other / "answers", dir / "own");
  struct Case {
    const char* name;
    Fault fault;
    const char* told;
  };
  const Case cases[] = {
      {"planted", Fault::kForeignLink, "is a link owned by another user"},
      {"own-to-planted", Fault::kForeignLink, "is a link owned by another user"},
      {"own", Fault::kNone, ""},
  };
  for (const Case& c : cases) {
    const testtwo::answer_file::Finding f = testtwo::answer_file::inspect(dir / c.name, 80, true);
    EXPECT_EQ(f.fault, c.fault) << c.name;
    EXPECT_EQ(f.describe(), c.told) << c.name;
  }
}

// This ties the text built in code to the files in the data folder, byte for byte: 80 records for
// T6A and 65 for T6B. A change on one side has to be made on the other too.
TEST(AnswerFile, AFreshOneIsTheBundledOne) {
  EXPECT_EQ(testtwo::answer_file::fresh(80), testutil::read_file(bundled("T6A")));
  EXPECT_EQ(testtwo::answer_file::fresh(65), testutil::read_file(bundled("T6B")));
}

TEST(SetAside, KeepsTheDamagedFileAsItIsAndPutsAFreshOneInItsPlace) {
  struct Case {
    const char* what;
    std::function<void(const testutil::TempDir&)> damage;
    std::function<void(const fs::path& kept)> check_kept;
  };
  const Case cases[] = {
      {"short file", [](auto& d) { testutil::write_file(d / "T6A", lines(40, "B")); },
       [](const fs::path& kept) { EXPECT_EQ(testutil::read_file(kept), lines(40, "B")); }},
      {"named pipe", [](auto& d) { ::mkfifo((d / "T6A").c_str(), 0600); },
       [](const fs::path& kept) { EXPECT_EQ(fs::symlink_status(kept).type(), fs::file_type::fifo); }},
      {"folder",
       [](auto& d) {
         fs::create_directory(d / "T6A");
         testutil::write_file(d / "T6A" / "inside", "x");
       },
       [](const fs::path& kept) { EXPECT_EQ(testutil::read_file(kept / "inside"), "x"); }},
      {"link to a short file: the link moves, its target stays",
       [](auto& d) {
         // The link names its target relative to its own folder, so it still leads there after the
         // move only because the kept name is in the same folder.
         testutil::write_file(d / "target", lines(3, "C"));
         fs::create_symlink("target", d / "T6A");
       },
       [](const fs::path& kept) {
         EXPECT_EQ(fs::read_symlink(kept), "target");
         EXPECT_EQ(testutil::read_file(kept.parent_path() / "target"), lines(3, "C"));
       }},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    c.damage(dir);
    // The umask belongs to the whole process, so it is put back right after the call, before an
    // assertion can leave the test. Under 027 a file created with mode 0666 gets 0666 & ~027 =
    // 0640, the mode expected below.
    const mode_t mask = ::umask(027);
    std::string kept, error;
    const bool done = answer_check::set_aside(dir.path(), "T6A", 80, "20250102-030405", kept, error);
    ::umask(mask);
    ASSERT_TRUE(done) << c.what << ": " << error;
    EXPECT_EQ(kept, "T6A.damaged-20250102-030405") << c.what;
    c.check_kept(dir / kept);
    EXPECT_EQ(testutil::read_file(dir / "T6A"), testtwo::answer_file::fresh(80)) << c.what;
    struct stat st {};
    // lstat does not follow links, so a link left in T6A's place would fail the S_ISREG check even
    // if it led to a good file.
    ASSERT_EQ(::lstat((dir / "T6A").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what << ": the usual mode under the umask";
    // Nothing else is left behind.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename();
      EXPECT_NE(name.front(), '.') << c.what << ": " << name;
      ++entries;
    }
    EXPECT_EQ(entries, fs::exists(fs::symlink_status(dir / "target")) ? 3 : 2) << c.what;
  }
}

TEST(SetAside, NeverReplacesAFileKeptBefore) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6A.damaged-20250102-030405", "first");
  testutil::write_file(dir / "T6A.damaged-20250102-030405-2", "second");
  testutil::write_file(dir / "T6A", "third");
  std::string kept, error;
  ASSERT_TRUE(answer_check::set_aside(dir.path(), "T6A", 80, "20250102-030405", kept, error)) << error;
  // The plain name and "-2" are taken, so the number goes on to "-3"; it starts at 2 because the
  // plain name counts as the first.
  EXPECT_EQ(kept, "T6A.damaged-20250102-030405-3");
  EXPECT_EQ(testutil::read_file(dir / "T6A.damaged-20250102-030405"), "first");
  EXPECT_EQ(testutil::read_file(dir / "T6A.damaged-20250102-030405-2"), "second");
  EXPECT_EQ(testutil::read_file(dir / kept), "third");
}

TEST(CheckAnswerFiles, WithoutATerminalItSaysSoAndChangesNothing) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6A", lines(40, "-"));
  testutil::write_file(dir / "T6B", lines(65, "Q"));
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  // Four bytes fit in the pipe's buffer, so the write does not wait for a reader. With the write
  // end closed afterwards, a read of the input would meet its end rather than hang.
  ASSERT_EQ(::write(in[1], "y\ny\n", 4), 4);  // an answer that must not be taken
  ::close(in[1]);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* err = ::open_memstream(&text, &size);
  answer_check::check_answer_files(dir.path(), in[0], err);
  // fclose settles text and size, and the buffer is then the caller's to free, so the string is
  // copied between the two calls.
  std::fclose(err);
  const std::string said(text, size);
  std::free(text);
  char left[8];
  EXPECT_EQ(::read(in[0], left, sizeof left), 4) << "nothing read from the input";
  ::close(in[0]);
  EXPECT_EQ(said,
            "trevanic: T6A is damaged (has 40 lines of 80); not asking what to do, as there is no terminal to answer "
            "on; starting as it is\n"
            "trevanic: T6B is damaged (has \"Q\" on line 1, not -, P or A-E); not asking what to do, as there is no "
            "terminal to answer on; starting as it is\n");
  EXPECT_EQ(testutil::read_file(dir / "T6A"), lines(40, "-"));
  EXPECT_EQ(testutil::read_file(dir / "T6B"), lines(65, "Q"));
  // Two entries mean that neither a kept file nor a temporary one was added.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
