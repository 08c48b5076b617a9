// Extended time recorded with the attempt: the test module keeps the factor
// the answers were given with (in the clock file, then in the history line
// of the attempt), and `trevanic report` shows it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exam/fixture.h"
#include "testtwo/history.h"

namespace {

namespace fs = std::filesystem;
using examtest::ExamRun;
using examtest::kEsc;
using testtwo::history::Attempt;

std::vector<Attempt> history_of(ExamRun& run) { return testtwo::history::read(run.path("").parent_path()); }

// A Testing-Mode run of pair 6A at the factor that answers question 1: a
// new attempt, after an erase of the answers stored (which keeps them).
void answer_one(ExamRun& run, double factor, const std::string& letter) {
  run.h().time_factor(factor);
  // A fresh run finds "-" here and skips these keys. Later calls must send them, because the keys
  // are queued before the module runs and would otherwise reach the wrong screens.
  if (run.answers().at(0) != "-") run.h().key("b").key("y");
  run.h().key("a").key("a").key(letter).key(kEsc).key("y");
  // ASSERT_EQ returns from this helper only, not from the test, which then goes on to its own
  // checks.
  ASSERT_EQ(run.run().started, "HUB6");
}

TEST(History, TheExtendedTimeOfTheAnswersIsKeptWithTheirAttempt) {
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  // B at 1.5 times the time; then C at the usual time, after an erase that
  // keeps B's attempt, then D at twice the time, after one that keeps C's.
  answer_one(run, 1.5, "B");
  answer_one(run, 1, "C");
  answer_one(run, 2, "D");
  const std::vector<Attempt> all = history_of(run);
  // Three runs leave two attempts: an answer reaches the history when the next run erases it, and
  // D, never erased, is still among the stored answers.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].answers[0], "B");
  EXPECT_EQ(all[0].time_factor, 1.5);
  EXPECT_EQ(all[1].answers[0], "C");
  EXPECT_EQ(all[1].time_factor, 1.0);
  // In the file only where it is not the usual.
  const std::string file = testutil::read_file(run.path(std::string(testtwo::history::kFileName)));
  const std::string first = file.substr(0, file.find('\n'));
  const std::string second = file.substr(first.size() + 1);
  EXPECT_NE(first.find("\"time_factor\":1.5"), std::string::npos) << first;
  EXPECT_EQ(second.find("time_factor"), std::string::npos) << second;
}

TEST(History, TheFactorReadsBackAndNoOtherIsBelieved) {
  Attempt a;
  a.time = "2026-12-24 09:35:12";
  a.pair = "6B";
  a.answers = std::vector<std::string>(65, "A");
  a.other_pair = "6A";
  a.other_answers = std::vector<std::string>(80, "-");
  // Each row's counts add up to its section's length: 10 + 30 + 0 = 40 for section 4, and 5 + 20 +
  // 0 = 25 for section 5.
  a.sections = {{{4, 10, 30, 0}, {5, 5, 20, 0}}};
  a.scaled = {300, 300};
  // 1.0 is the factor that leaves no field in the line, so it reads back only if parse supplies it
  // when the field is absent.
  for (double f : {1.0, 1.5, 2.0}) {
    a.time_factor = f;
    const auto back = testtwo::history::parse(testtwo::history::line_of(a));
    ASSERT_TRUE(back) << f;
    EXPECT_EQ(back->time_factor, f);
  }
  // The loop left 2.0 here. Back at 1.0 the line carries no factor, so the one spliced in below is
  // its only one.
  a.time_factor = 1.0;
  const std::string line = testtwo::history::line_of(a);
  for (const std::string& odd : {std::string("3"), std::string("1.25"), std::string("\"2\""), std::string("-1")}) {
    // Drops the closing brace, adds the field and closes again. The rest of the line parsed above,
    // so a refusal comes from the factor: 3 and 1.25 are numbers other than the three accepted,
    // the quoted 2 is a string, and -1 is negative.
    const std::string bad = line.substr(0, line.size() - 1) + ",\"time_factor\":" + odd + "}";
    EXPECT_FALSE(testtwo::history::parse(bad)) << bad;
  }
}

struct Ran {
  int status = 0;
  std::string out;
};

Ran report(const fs::path& folder, const std::string& arguments) {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  const std::string program = (fs::path(dir && *dir ? dir : TREVANIC_PROGRAM_DIR_BUILT) / "trevanic").string();
  // The quotes keep a folder name with spaces whole, while the arguments stay bare so that the
  // shell splits "--history --format=csv" into two.
  const std::string command = "'" + program + "' --dir '" + folder.string() + "' report " + arguments;
  Ran r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int raw = ::pclose(p);
  // pclose gives a wait status, not an exit code; a program ended by a signal becomes -1, which no
  // exit code can equal.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(ReportCommand, ShowsTheExtendedTimeOfEachAttempt) {
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  answer_one(run, 2, "B");
  answer_one(run, 1, "C");
  answer_one(run, 1.5, "D");
  const fs::path folder = run.path("").parent_path();

  const Ran text = report(folder, "--history");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("(x1.5, x2: taken with extended time"), std::string::npos) << text.out;
  // The leading newline ties each match to the start of a row. Attempt 2 was taken at the usual
  // time, so its row has blanks where the factor would stand.
  EXPECT_NE(text.out.find("\n1 x2     2"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\n2        2"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nnow x1.5 2"), std::string::npos) << text.out << ": the answers now stored";
  for (std::size_t at = 0, end; (end = text.out.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 80u) << text.out.substr(at, end - at);

  const Ran csv = report(folder, "--history --format=csv");
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\r')),
            "attempt,time,pair,section,right,wrong,omitted,section2,right2,wrong2,omitted2,verbal,math,time_factor");
  // Matched across the line break: the last column of attempt 1, then the number that opens the
  // next row. Unlike the text report, the CSV writes the usual factor too, as 1.
  EXPECT_NE(csv.out.find(",2\r\n2,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",1\r\nnow,"), std::string::npos) << csv.out;
  EXPECT_EQ(csv.out.substr(csv.out.size() - 6), ",1.5\r\n") << csv.out;

  const Ran json = report(folder, "--history --format=json");
  EXPECT_NE(json.out.find("\"time_factor\":2"), std::string::npos) << json.out;

  const Ran attempt = report(folder, "--attempt 1");
  EXPECT_NE(attempt.out.find(", taken with extended time (x2)\n"), std::string::npos) << attempt.out;
  const Ran now = report(folder, "");
  EXPECT_NE(now.out.find("Sections 1 and 2 were taken with extended time (x1.5)\n"), std::string::npos) << now.out;
  EXPECT_EQ(report(folder, "--attempt 2").out.find("extended"), std::string::npos);
}

}  // namespace

namespace {

TEST(ReportCommand, TheClockFileIsNeverReadThroughALink) {
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "B"}}));
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  testutil::TempDir elsewhere;
  testutil::write_file(elsewhere / "T6A.CLK", "TREVANIC CLOCK\r\nfactor 2\r\nend\r\n");
  fs::create_symlink(elsewhere / "T6A.CLK", run.path("T6A.CLK"));
  const fs::path folder = run.path("").parent_path();
  EXPECT_EQ(report(folder, "").out.find("extended time"), std::string::npos);
  // The same file in its place is read.
  fs::remove(run.path("T6A.CLK"));
  // The bytes are the same as behind the link, and now x2 appears, so its absence above came from
  // the link and not from contents that could not be parsed.
  testutil::write_file(run.path("T6A.CLK"), "TREVANIC CLOCK\r\nfactor 2\r\nend\r\n");
  EXPECT_NE(report(folder, "").out.find("Sections 1 and 2 were taken with extended time (x2)"), std::string::npos);
}

}  // namespace
