// An answer file with a line that holds a comma, which no program writes: a
// read of fields would take it as two records and move every answer after
// it by one, and the next save would write them back so. Every reader
// refuses it as it refuses a short file, and nothing writes to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exam/module.h"
#include "launcher/answer_check.h"
#include "menus/menus.h"
#include "review/analysis.h"
#include "runtime/files.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/answer_file.h"
#include "testtwo/pairs.h"
#include "testtwo/report.h"
#include "testtwo/subject.h"

namespace {

namespace fs = std::filesystem;
using testtwo::answer_file::Fault;
using testutil::lines;
using Kind = rt::Outcome::Kind;

const std::string kEsc = "\x1b";

std::vector<std::string> dashes(int n) { return std::vector<std::string>(static_cast<std::size_t>(n), "-"); }

// An all-blank row is handled without a special case: find_last_not_of then gives npos, npos + 1
// wraps to 0, and the erase empties the string.
std::string trimmed(const rt::Screen& s, int r) {
  std::string row = s.row_text(r);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Names in the folder a save under way would leave: ".T6A.XXXXXX".
int temporary_files(const fs::path& dir) {
  int n = 0;
  // directory_iterator leaves out "." and "..", so a name that starts with a dot here is a real
  // entry in the folder.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') ++n;
  return n;
}

// What the records reader makes of a file: its records, or the error of
// the read that failed.
struct Read {
  std::vector<std::string> records;
  // Stays 0 when the whole file was read; otherwise the error number carried by the FileFailure.
  int error = 0;
  std::string file;
};
// Turns the reader's exception into data the test can compare. When the read throws, the
// assignment to records does not happen, so records stays empty and only error and file are
// filled.
Read read_with_the_records_reader(const fs::path& dir, int questions) {
  Read out;
  try {
    rt::FileTable files(dir);
    files.open(1, "T6A", rt::FileMode::kInput);
    out.records = testtwo::read_answer_records(files, 1, questions);
    files.close(1);
  } catch (const rt::FileFailure& f) {
    out.error = f.error.number;
    out.file = f.error.file;
  }
  return out;
}

struct Case {
  const char* what;
  std::string content;
  Fault fault;  // inspect's, the records unchecked
  // The exact text of describe(); empty for the cases where inspect finds no fault.
  std::string told;
  std::vector<std::string> records;  // what the reader gives when the file is whole
};

// The damaged cases carry no records, as the test looks at the reader's error there instead. Apart
// from the short and the empty file, every content has at least 80 lines, so a missing line cannot
// be what causes the fault.
std::vector<Case> cases() {
  // The edge of what a read keeps of a line: after kMaxLine - 1 letters the comma is byte
  // kMaxLine, still kept, and splits the line; after kMaxLine letters it is one byte further, is
  // dropped with the B, and the record is the letters alone.
  std::vector<std::string> long_first = dashes(80);
  long_first[0] = std::string(rt::FileTable::kMaxLine, 'Z');
  // "A\rB\nC\r\n" is three lines, one for each kind of line end, and 77 dashes bring the file to
  // 80 records.
  std::vector<std::string> ends = dashes(80);
  ends[0] = "A";
  ends[1] = "B";
  ends[2] = "C";
  std::vector<std::string> blanks = dashes(80);
  blanks[0] = "D";
  return {
      {"a comma in line 1", "A,B\r\n" + lines(79, "-"), Fault::kSplitLine, "has 2 answers on line 1 (\"A,B\")", {}},
      {"a comma alone on the last line",
       lines(79, "-") + ",\r\n",
       Fault::kSplitLine,
       "has 2 answers on line 80 (\",\")",
       {}},
      {"blanks around the answers",
       "-\r\n  C , D \r\n" + lines(78, "-"),
       Fault::kSplitLine,
       "has 2 answers on line 2 (\"C , D\")",
       {}},
      {"two commas",
       lines(4, "-") + "A,B,C\r\n" + lines(75, "-"),
       Fault::kSplitLine,
       "has 3 answers on line 5 (\"A,B,C\")",
       {}},
      {"a comma in a line a read keeps up to its last byte",
       std::string(rt::FileTable::kMaxLine - 1, 'Z') + ",B\r\n" + lines(79, "-"),
       Fault::kSplitLine,
       "has 2 answers on line 1 (\"ZZZZZZZZZZZZZZZZ...\")",
       {}},
      {"short, with a comma: the comma is found first",
       "A,B\r\n" + lines(10, "-"),
       Fault::kSplitLine,
       "has 2 answers on line 1 (\"A,B\")",
       {}},
      {"a comma past the last question is never read", lines(80, "-") + "A,B\r\n", Fault::kNone, "", dashes(80)},
      {"a comma past the bytes a read keeps of a line",
       std::string(rt::FileTable::kMaxLine, 'Z') + ",B\r\n" + lines(79, "-"), Fault::kNone, "", long_first},
      {"LF and a lone CR end lines as CR LF does", "A\rB\nC\r\n" + lines(77, "-"), Fault::kNone, "", ends},
      {"blanks around an answer are no part of it", "  D  \r\n" + lines(79, "-"), Fault::kNone, "", blanks},
      {"empty: a fresh file", "", Fault::kNone, "", {}},
  };
}

// Runs two separate readings of the same bytes, inspect and the records reader, and requires the
// same verdict. If only one of them changed its idea of a line end, a blank or the kept length, a
// case here would fail.
TEST(SplitLine, InspectAndTheRecordsReaderAgreeOnEveryLine) {
  for (const Case& c : cases()) {
    testutil::TempDir dir;
    testutil::write_file(dir / "T6A", c.content);
    // The last argument, false, leaves the records unchecked, so a split line is reported as such
    // and not as a bad record.
    const testtwo::answer_file::Finding f = testtwo::answer_file::inspect(dir / "T6A", 80, false);
    EXPECT_EQ(f.fault, c.fault) << c.what;
    EXPECT_EQ(f.describe(), c.told) << c.what;
    const Read r = read_with_the_records_reader(dir.path(), 80);
    if (f.damaged()) {
      EXPECT_EQ(r.error, rt::kInputPastEnd) << c.what << ": refused as a short file is";
      EXPECT_EQ(r.file, "T6A") << c.what;
    } else {
      EXPECT_EQ(r.error, 0) << c.what;
      EXPECT_EQ(r.records, c.records) << c.what;
    }
  }
}

TEST(SplitLine, TheLaunchersLookCallsItDamaged) {
  // With its records checked, a line with a comma is no answer record.
  testutil::TempDir dir;
  const std::string damaged = "A,B\r\n" + lines(79, "-");
  testutil::write_file(dir / "T6A", damaged);
  // T6B is whole, with its 65 records, so that the report can be searched for its name to show
  // that only the damaged file is spoken of.
  testutil::write_file(dir / "T6B", lines(65, "-"));
  const testtwo::answer_file::Finding f = testtwo::answer_file::inspect(dir / "T6A", 80, true);
  EXPECT_EQ(f.fault, Fault::kBadRecord);
  // With the write end closed before the call, a read from in[0] meets end of file at once, so the
  // check cannot block waiting for an answer and gets none.
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  ::close(in[1]);
  char* text = nullptr;
  std::size_t size = 0;
  // The stream's buffer and size are valid only after a flush or close, hence the fclose before
  // the string is made. The buffer then belongs to the caller and is released with free.
  std::FILE* err = ::open_memstream(&text, &size);
  answer_check::check_answer_files(dir.path(), in[0], err);
  std::fclose(err);
  const std::string said(text, size);
  std::free(text);
  ::close(in[0]);
  EXPECT_NE(said.find("T6A is damaged (has \"A,B\" on line 1, not -, P or A-E)"), std::string::npos) << said;
  EXPECT_EQ(said.find("T6B"), std::string::npos) << said;
  EXPECT_EQ(testutil::read_file(dir / "T6A"), damaged);
}

// An answer folder on disk for the life of the object. T6B defaults to a whole file of 65 dashes,
// so a test that damages T6A has one fault only.
struct Folder {
  testutil::TempDir dir;
  explicit Folder(const std::string& t6a, const std::string& t6b = lines(65, "-")) {
    testutil::write_file(dir / "T6A", t6a);
    testutil::write_file(dir / "T6B", t6b);
  }
};

TEST(SplitLine, Hub6NamesTheLineAndTheWayOut) {
  struct Row {
    const char* what;
    std::string t6a, t6b;
    const char* told;
  };
  const Row rows[] = {
      {"T6A", "A,B\r\n" + lines(79, "-"), lines(65, "-"), "The answer file T6A has 2 answers on line 1 (\"A,B\")."},
      {"T6B", lines(80, "-"), lines(64, "C") + "C,D\r\n", "The answer file T6B has 2 answers on line 65 (\"C,D\")."},
  };
  for (const Row& r : rows) {
    Folder f(r.t6a, r.t6b);
    rt::Headless h(f.dir.path());
    h.key("x");
    const rt::Outcome out = h.run(menus::hub6);
    EXPECT_EQ(out.kind, Kind::kEnded) << r.what;
    EXPECT_EQ(out.status, 1) << r.what;
    // An ASSERT, as the next line takes element 0: without a captured screen the test has to stop
    // here. Exactly one screen also shows that the error screen was the only one to wait for a
    // key.
    ASSERT_EQ(h.screens_at_keys().size(), 1u) << r.what;
    const rt::Screen& s = h.screens_at_keys()[0];
    EXPECT_EQ(s.text_at(12, 12, 9), "Error 62 ") << r.what;
    EXPECT_EQ(trimmed(s, 14), std::string(11, ' ') + r.told) << r.what;
    EXPECT_EQ(trimmed(s, 15), std::string(11, ' ') + "Start trevanic again to set it aside and begin with a fresh one.")
        << r.what;
    EXPECT_EQ(testutil::read_file(f.dir / "T6A"), r.t6a) << r.what;
    EXPECT_EQ(testutil::read_file(f.dir / "T6B"), r.t6b) << r.what;
  }
}

TEST(SplitLine, TheModuleShowsItsErrorScreenAndWritesNothing) {
  // The file as the issue found it: answers on every line, a comma in the
  // first. Opening the pair's menu and quitting wrote it back shifted.
  std::string answered = "A,B\r\n";
  // The letters run C, D, E, A, B and so on, so neighbouring answers differ and a shift by one
  // line would change the file visibly: question 2 gets 'A' + 2 = C, question 5 gets 'A' + 0 = A.
  for (int q = 2; q <= 80; ++q) answered += std::string(1, static_cast<char>('A' + q % 5)) + "\r\n";
  struct Row {
    const char* what;
    const testtwo::PairData& pair;
    std::string content;
    const char* words;
  };
  const Row rows[] = {
      {"6A", testtwo::pair_6a(), answered, "T6A has 2 answers on line 1 (\"A,B\")."},
      {"6B", testtwo::pair_6b(), lines(30, "P") + "E,,\r\n" + lines(34, "-"),
       "T6B has 3 answers on line 31 (\"E,,\")."},
  };
  for (const Row& r : rows) {
    // The error screen has two ways out, and neither may write: Esc with Y goes on to HUB6,
    // another key ends the program with status 1.
    for (bool quit : {false, true}) {
      const std::string what = std::string(r.what) + (quit ? ", Esc and Y" : ", a key");
      testutil::TempDir dir;
      const fs::path file = dir / ("T" + std::string(r.pair.code));
      testutil::write_file(file, r.content);
      rt::Headless h(dir.path());
      if (quit)
        h.key(kEsc).key("y");
      else
        h.key(" ");
      // A lambda can capture a variable but not the member r.pair, so the pair gets a name of its
      // own.
      const testtwo::PairData& pair = r.pair;
      const rt::Outcome out =
          h.run([&pair](rt::System& s) { exam::run_module(s, pair); }, "EXAM" + std::string(pair.code));
      if (quit) {
        EXPECT_EQ(out.started, "HUB6") << what;
      } else {
        EXPECT_EQ(out.kind, Kind::kEnded) << what;
        EXPECT_EQ(out.status, 1) << what;
      }
      // The first captured screen is the error screen in both runs; the Y of the quit run is
      // answered later. at() throws if no screen was captured, which fails the test.
      const rt::Screen& err = h.screens_at_keys().at(0);
      EXPECT_EQ(trimmed(err, 12), std::string(21, ' ') + "Error" + std::string(20, ' ') + " 62") << what;
      EXPECT_EQ(trimmed(err, 15), std::string(11, ' ') + r.words) << what;
      // Only the tail of the path is compared, as its start is the temporary folder and differs
      // between runs.
      EXPECT_TRUE(trimmed(err, 16).ends_with("/T" + std::string(r.pair.code))) << what;
      EXPECT_EQ(trimmed(err, 18), std::string(11, ' ') + "The file is left as it is.") << what;
      EXPECT_EQ(testutil::read_file(file), r.content) << what << ": nothing written";
      EXPECT_EQ(temporary_files(dir.path()), 0) << what;
    }
  }
}

TEST(SplitLine, TheScoreAnalysisScoresNothingShifted) {
  struct Row {
    const char* what;
    const testtwo::Subject& subject;
    const char* program;
    int line;  // of T6A that holds the comma
  };
  // REVIEW61 reads the 45 verbal records of T6A, REVIEW62 all 80.
  const Row rows[] = {
      {"verbal, line 1", testtwo::verbal(), "REVIEW61", 1},
      {"math, line 1", testtwo::math(), "REVIEW62", 1},
      {"math, line 50", testtwo::math(), "REVIEW62", 50},
      {"verbal, line 45", testtwo::verbal(), "REVIEW61", 45},
  };
  for (const Row& r : rows) {
    Folder f(lines(r.line - 1, "A") + "B,C\r\n" + lines(80 - r.line, "A"));
    rt::Headless h(f.dir.path());
    h.key("\r");
    const testtwo::Subject& subject = r.subject;
    const rt::Outcome out = h.run([&subject](rt::System& sys) { review::run_analysis(sys, subject); }, r.program);
    EXPECT_EQ(out.kind, Kind::kFatal) << r.what;
    EXPECT_EQ(out.error.number, rt::kInputPastEnd) << r.what;
    EXPECT_EQ(out.error.file, "T6A") << r.what;
  }
}

TEST(SplitLine, TheReportRefusesItInOneLine) {
  Folder f("A,B\r\n" + lines(79, "C"));
  try {
    testtwo::report::read_answers(f.dir.path());
    // Reached only when read_answers returns normally, so a missing exception is a failure too.
    ADD_FAILURE() << "no error";
  } catch (const testtwo::report::ReportError& e) {
    EXPECT_EQ(std::string(e.what()), (f.dir / "T6A").string() + " is damaged (has 2 answers on line 1 (\"A,B\"))");
  }
  // A short file keeps its words.
  Folder s(lines(80, "C"), lines(64, "-"));
  // T6A is whole here and T6B one record short of 65, so the error has to come from the second
  // file and name it.
  try {
    testtwo::report::read_answers(s.dir.path());
    ADD_FAILURE() << "no error";
  } catch (const testtwo::report::ReportError& e) {
    EXPECT_EQ(std::string(e.what()), (s.dir / "T6B").string() + " is damaged (it ends too soon)");
  }
}

}  // namespace
