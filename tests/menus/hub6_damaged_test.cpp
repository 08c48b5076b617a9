// HUB6's error screen on a damaged answer file: "Error" and its number where
// they always are, and below them, in rows the screen leaves free, which
// file it is, what is wrong with it, and the way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "facts/test_two.h"
#include "menus/menus.h"
#include "runtime/headless.h"
#include "support/testutil.h"

namespace {

using Kind = rt::Outcome::Kind;
using testutil::lines;
namespace fs = std::filesystem;

// The way out for a file that is there but cannot be used; a missing file has nothing to set aside
// and gets a sentence of its own.
const std::string kSetAside = "Start trevanic again to set it aside and begin with a fresh one.";

// A named pipe with a writer waiting on it. Should HUB6 ever open it, the
// writer lets the open through and HUB6 reads an empty file (and shows its
// menu) instead of hanging the test.
class WaitingPipe {
 public:
  // The pipe has to exist before the thread starts, since an open without O_CREAT fails on a
  // missing path and the writer would be gone at once. The writer then blocks in open until some
  // reader comes.
  explicit WaitingPipe(fs::path path) : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0644);
    // The thread takes its own copy of the path, so it shares no member with the object.
    writer_ = std::thread([p = path_] {
      int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    });
  }
  ~WaitingPipe() {
    // A non-blocking open for reading succeeds at once on a pipe, writer or not, so this cannot
    // hang even if HUB6 has already let the writer go. The descriptor stays open until after the
    // join, so that the writer has a reader to meet.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // lets the writer go
    writer_.join();
    if (fd >= 0) ::close(fd);
  }
  // Each pipe has one thread to release and join, so the object is not copied.
  WaitingPipe(const WaitingPipe&) = delete;
  WaitingPipe& operator=(const WaitingPipe&) = delete;

 private:
  fs::path path_;
  std::thread writer_;
};

// Every row of the error screen but those of "Error", the explanation, the
// rule line and the prompt stays blank.
void expect_free_rows_blank(const rt::Screen& s, const std::string& what) {
  for (int row = 1; row <= 25; ++row) {
    // Rows 14 and 15 are passed over even when nothing should be in them; a test that expects no
    // explanation has to check those two itself.
    if (row == 12 || row == 14 || row == 15 || row == 23 || row == 24) continue;
    EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << what << ", row " << row;
  }
}

TEST(Hub6DamagedAnswerFile, TheErrorScreenNamesTheFileAndWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(const testutil::TempDir&)> damage;
    int number;
    const char* told;
    std::string way_out = kSetAside;
  };
  // Each damage is done to a whole pair of files, 80 and 65 lines, so just one thing is wrong at a
  // time. "A" without a line ending still counts as a line, and is told as "1 line", not "1
  // lines". Only the missing file replaces the default way_out.
  const Case cases[] = {
      {"T6A short", [](auto& d) { testutil::write_file(d / "T6A", lines(40, "-")); }, 62,
       "The answer file T6A has 40 lines of 80."},
      {"T6A one line", [](auto& d) { testutil::write_file(d / "T6A", "A"); }, 62,
       "The answer file T6A has 1 line of 80."},
      {"T6B short", [](auto& d) { testutil::write_file(d / "T6B", lines(10, "B")); }, 62,
       "The answer file T6B has 10 lines of 65."},
      {"T6A a folder",
       [](auto& d) {
         // The file goes first, as a folder cannot be created over it.
         fs::remove(d / "T6A");
         fs::create_directory(d / "T6A");
       },
       75, "The answer file T6A is a folder, not a file."},
      {"T6B a link to a folder",
       [](auto& d) {
         // The link is judged by what it leads to: the same number and words as for a real folder.
         fs::remove(d / "T6B");
         fs::create_directory(d / "elsewhere");
         fs::create_directory_symlink(d / "elsewhere", d / "T6B");
       },
       75, "The answer file T6B is a folder, not a file."},
      {"T6A missing", [](auto& d) { fs::remove(d / "T6A"); }, 53, "The answer file T6A is missing.",
       "Start trevanic again to put a fresh one in its place."},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    testutil::write_file(dir / "T6A", lines(80, "-"));
    testutil::write_file(dir / "T6B", lines(65, "-"));
    c.damage(dir);
    rt::Headless h(dir.path());
    h.key("x");
    auto out = h.run(menus::hub6);
    EXPECT_EQ(out.kind, Kind::kEnded) << c.what;
    EXPECT_EQ(out.status, 1) << c.what;
    // The one captured screen is the error screen itself: HUB6 gets there without first waiting
    // for a key at its menu, and "x" answers the prompt.
    ASSERT_EQ(h.screens_at_keys().size(), 1u) << c.what;
    const rt::Screen& s = h.screens_at_keys()[0];
    EXPECT_EQ(s.text_at(12, 12, 9), "Error " + std::to_string(c.number) + " ") << c.what;
    const std::string told = c.told;
    // The whole row is compared: 11 blanks, the text from column 12, and blanks up to column 80.
    // "The answer file T6A has 40 lines of 80." has 39 characters, so 30 blanks follow. A text of
    // more than 69 characters would make the unsigned subtraction wrap.
    EXPECT_EQ(s.row_text(14), std::string(11, ' ') + told + std::string(69 - told.size(), ' ')) << c.what;
    EXPECT_EQ(s.row_text(15), std::string(11, ' ') + c.way_out + std::string(69 - c.way_out.size(), ' ')) << c.what;
    // In the colours of "Error" itself.
    EXPECT_EQ(s.cell(14, 12).fg, s.cell(12, 12).fg) << c.what;
    EXPECT_EQ(s.cell(14, 12).bg, s.cell(12, 12).bg) << c.what;
    EXPECT_EQ(s.cell(15, 12).fg, s.cell(12, 12).fg) << c.what;
    EXPECT_EQ(s.text_at(24, 12, 32), " Hit any key to continue ... ...") << c.what;
    expect_free_rows_blank(s, c.what);
    EXPECT_EQ(h.screen().row_text(14), std::string(80, ' ')) << c.what << ": cleared after the key";
  }
}

// A link planted by another user (made here by root, who may give a link
// away) is named on the error screen and never read through.
TEST(Hub6DamagedAnswerFile, ALinkOfAnotherUserIsNamedAndNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link away";
  for (const char* name : {"T6A", "T6B"}) {
    testutil::TempDir dir, other;
    testutil::write_file(dir / "T6A", lines(80, "-"));
    testutil::write_file(dir / "T6B", lines(65, "-"));
    // The target is a well-formed answer file, so reading through the link would bring up the menu
    // and not an error.
    testutil::write_file(other / "answers", lines(80, "A"));
    fs::remove(dir / name);
    fs::create_symlink(other / "answers", dir / name);
    // lchown changes the owner of the link itself; chown would follow it and give away the target
    // instead.
    ASSERT_EQ(::lchown((dir / name).c_str(), 65534, 65534), 0);
    rt::Headless h(dir.path());
    h.key("x");
    auto out = h.run(menus::hub6);
    EXPECT_EQ(out.kind, Kind::kEnded) << name;
    ASSERT_EQ(h.screens_at_keys().size(), 1u) << name;
    const rt::Screen& s = h.screens_at_keys()[0];
    EXPECT_EQ(s.text_at(12, 12, 9), "Error 77 ") << name;
    const std::string told = "The answer file " + std::string(name) + " is a link owned by another user.";
    EXPECT_EQ(s.row_text(14), std::string(11, ' ') + told + std::string(69 - told.size(), ' ')) << name;
    EXPECT_EQ(s.row_text(15), std::string(11, ' ') + kSetAside + std::string(69 - kSetAside.size(), ' ')) << name;
    expect_free_rows_blank(s, name);
    EXPECT_EQ(testutil::read_file(other / "answers"), lines(80, "A")) << name;
  }
}

TEST(Hub6DamagedAnswerFile, ANamedPipeIsNeverOpened) {
  struct Case {
    const char* pipe;
    const char* told;
  };
  const Case cases[] = {{"T6A", "The answer file T6A is a named pipe, not a file."},
                        {"T6B", "The answer file T6B is a named pipe, not a file."}};
  for (const Case& c : cases) {
    testutil::TempDir dir;
    testutil::write_file(dir / "T6A", lines(80, "-"));
    testutil::write_file(dir / "T6B", lines(65, "-"));
    fs::remove(dir / c.pipe);
    std::optional<WaitingPipe> pipe;
    // The pipe is declared after dir and so destroyed before it: its destructor must still find
    // the path, or the writer would never be released and the join would hang.
    pipe.emplace(dir / c.pipe);
    rt::Headless h(dir.path());
    h.key("x");
    auto out = h.run(menus::hub6);
    EXPECT_EQ(out.kind, Kind::kEnded) << c.pipe;
    EXPECT_EQ(out.status, 1) << c.pipe;
    ASSERT_EQ(h.screens_at_keys().size(), 1u) << c.pipe;
    const rt::Screen& s = h.screens_at_keys()[0];
    EXPECT_EQ(s.text_at(12, 12, 9), "Error 75 ") << c.pipe;
    EXPECT_EQ(s.text_at(14, 12, static_cast<int>(std::string(c.told).size())), c.told);
    EXPECT_EQ(s.text_at(15, 12, static_cast<int>(kSetAside.size())), kSetAside);
    expect_free_rows_blank(s, c.pipe);
  }
}

TEST(Hub6DamagedAnswerFile, OtherErrorsAreNotExplained) {
  // A program that cannot be started is no answer file.
  testutil::TempDir dir;
  testutil::write_file(dir / "T6A", lines(80, "-"));
  testutil::write_file(dir / "T6B", lines(65, "-"));
  rt::Headless h(dir.path());
  // EXAM6A is not among the programs, so "a" at the menu fails to start it, and the space answers
  // the error screen, which is screen 1.
  h.programs({"HUB6"}).keys("a ");
  h.run(menus::hub6);
  const rt::Screen& s = h.screens_at_keys().at(1);
  EXPECT_EQ(s.text_at(12, 12, 9), "Error 53 ");
  expect_free_rows_blank(s, "EXAM6A missing");
  // These are the two rows expect_free_rows_blank does not look at.
  EXPECT_EQ(s.row_text(14), std::string(80, ' '));
  EXPECT_EQ(s.row_text(15), std::string(80, ' '));
}

TEST(Hub6DamagedAnswerFile, DiskNotReadyStaysAsItWas) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6A", lines(80, "-"));
  testutil::write_file(dir / "T6B", lines(65, "-"));
  rt::Headless h(dir.path());
  // "a" meets the failure and the first space answers it; the second is for whatever the new
  // attempt leads to, as EXAM6A is not among the programs.
  h.programs({"HUB6"}).fail_start("EXAM6A", 71).keys("a  ");
  h.run(menus::hub6);
  const rt::Screen& s = h.screens_at_keys().at(1);
  EXPECT_EQ(s.text_at(12, 26, 14), "Disk Not Ready");
  EXPECT_EQ(s.row_text(14), std::string(80, ' '));
}

}  // namespace
