// `trevanic report --history` over paused and resumed sittings: one row
// per attempt, and the answers now stored; no row of a half-sitting.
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
using examtest::kEnter;
using examtest::kEsc;
using Records = std::vector<std::string>;

// The text report's rows of attempts: the lines after the column heads.
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  const std::size_t heads = text.find("Attempt  Date and time");
  if (heads == std::string::npos) return rows;
  std::size_t at = text.find('\n', heads) + 1;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.empty() || line[0] == '(') break;
    rows.push_back(line);
  }
  return rows;
}

std::string history_report(const fs::path& folder) {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  const std::string program = (fs::path(dir && *dir ? dir : TREVANIC_PROGRAM_DIR_BUILT) / "trevanic").string();
  const std::string command = "'" + program + "' --dir '" + folder.string() + "' report --history";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int raw = ::pclose(p);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << out;
  return out;
}

// The columns of a row after its label and time: sections, counts, scores.
std::string scores_of(const std::string& row) { return row.size() > 29 ? row.substr(29) : row; }

Records loaded(Records r) {
  r.insert(r.begin(), std::string());
  return r;
}

TEST(AttemptReport, AHalfSittingKeptAtItsResumeWasARowOfItsOwn) {
  // What the history held when every run was an attempt: the half-sitting
  // (B at question 1) kept when the sitting was resumed, then the answers
  // stored after it (a P at question 2 more). Two rows, the same scores.
  testutil::TempDir dir;
  testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
  Records half(80, "-");
  half[0] = "B";
  ASSERT_TRUE(testtwo::history::keep(dir.path(), "6A", loaded(half)).ok());
  Records now = half;
  now[1] = "P";
  testutil::write_file(dir / "T6A", examtest::made_answers(80, {{1, "B"}, {2, "P"}}));
  const std::vector<std::string> rows = rows_of(history_report(dir.path()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 2), "1 ");
  EXPECT_EQ(rows[1].substr(0, 4), "now ");
  EXPECT_EQ(scores_of(rows[0]), scores_of(rows[1]));
}

TEST(AttemptReport, APausedAndResumedSittingIsOneRow) {
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  const fs::path folder = run.path("").parent_path();
  // The same sitting as above, paused after B and resumed for the P.
  run.testing().h().key("B").key(kEsc).key("y");
  ASSERT_EQ(run.run().started, "HUB6");
  run.h().keys("aa").key("B").key(kEnter).key("P").key(kEsc).key("y");
  ASSERT_EQ(run.run().started, "HUB6");
  std::vector<std::string> rows = rows_of(history_report(folder));
  ASSERT_EQ(rows.size(), 1u) << "the answers stored, and no attempt before them";
  EXPECT_EQ(rows[0].substr(0, 4), "now ");
  EXPECT_NE(rows[0].find("1: 0/1/44"), std::string::npos) << rows[0];

  // Erased, the sitting becomes attempt 1; a new one, paused and resumed,
  // is the answers now stored.
  run.h().keys("by").keys("aa").key("A").key(kEsc).key("y");
  ASSERT_EQ(run.run().started, "HUB6");
  run.h().keys("aa").key("A").key(kEnter).key("D").key(kEsc).key("y");
  ASSERT_EQ(run.run().started, "HUB6");
  rows = rows_of(history_report(folder));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 2), "1 ");
  EXPECT_NE(rows[0].find("1: 0/1/44"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1].substr(0, 4), "now ");
  EXPECT_NE(rows[1].find("1: 2/0/43"), std::string::npos) << rows[1];
}

}  // namespace
