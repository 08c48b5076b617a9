// The history of attempts: kept by the test module before a new attempt
// replaces the stored answers (an erase, or Learning Mode over timed
// answers), scored as the report scores them, and read back whole after a
// crash in the middle of an append.
#include "testtwo/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exam/fixture.h"
#include "exam/module.h"
#include "facts/test_two.h"
#include "support/testutil.h"
#include "testtwo/pairs.h"
#include "testtwo/report.h"

namespace {

namespace fs = std::filesystem;
namespace rp = testtwo::report;
using testtwo::history::Attempt;
using Records = std::vector<std::string>;
using examtest::ExamRun;

std::string join(const Records& r) {
  std::string out;
  for (const auto& line : r) out += line + "\r\n";
  return out;
}

// Pair 6A answered with one letter throughout.
Records all_of(std::string letter) { return Records(80, letter); }

// The section counts and both scores of an attempt, as the report gives
// them for the same answers (its scores are those of the analysis screens).
void expect_scored_as_the_report(const Attempt& a, const std::string& what) {
  std::vector<rp::PairAnswers> pairs = {{a.pair, a.answers}, {a.other_pair, a.other_answers}};
  if (pairs[0].code != "6A") std::swap(pairs[0], pairs[1]);
  testutil::TempDir none;
  const rp::Report r = rp::build(none.path(), pairs, /*with_texts=*/false);
  EXPECT_EQ(a.scaled[0], r.subjects[0].tally.scaled) << what;
  EXPECT_EQ(a.scaled[1], r.subjects[1].tally.scaled) << what;
  for (const testtwo::history::SectionCount& c : a.sections) {
    int right = 0, wrong = 0, omitted = 0;
    for (const rp::SubjectReport& s : r.subjects)
      for (const rp::Question& q : s.items)
        if (q.pair == a.pair && q.section == c.section)
          (q.mark == testtwo::Mark::kRight ? right : q.mark == testtwo::Mark::kWrong ? wrong : omitted)++;
    EXPECT_EQ(c.right, right) << what << ", section " << c.section;
    EXPECT_EQ(c.wrong, wrong) << what << ", section " << c.section;
    EXPECT_EQ(c.omitted, omitted) << what << ", section " << c.section;
  }
}

TEST(History, LearningModeKeepsTheTestingModeResultFirst) {
  const Records before = all_of("B");
  ExamRun run(testtwo::pair_6a(), join(before));
  testutil::write_file(run.path("T6B"), testutil::lines(65, "C"));
  run.learning();
  run.h().keys("yC");  // Y: Learning Mode may replace the timed answers
  run.run();
  const std::vector<Attempt> all = testtwo::history::read(run.path("").parent_path());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].pair, "6A");
  EXPECT_EQ(all[0].answers, before);
  EXPECT_EQ(all[0].other_pair, "6B");
  EXPECT_EQ(all[0].other_answers, Records(65, "C"));
  EXPECT_EQ(all[0].time.size(), 19u);
  expect_scored_as_the_report(all[0], "learning run");
}

TEST(History, OneAttemptARunHoweverManyKeysItRecords) {
  ExamRun run(testtwo::pair_6a(), join(all_of("D")));
  run.learning();
  // Y to Learning Mode over the timed answers, then three letters at
  // question 1, each wrong and tried again.
  for (const char* k : {"y", "C", " ", "Y", "D", " ", "Y", "E", " "}) run.h().key(k);
  run.run();
  EXPECT_EQ(testtwo::history::read(run.path("").parent_path()).size(), 1u);
}

TEST(History, AnEraseKeepsTheAnswersItThrowsAway) {
  Records before = all_of("-");
  for (int q = 1; q <= 40; ++q) before[static_cast<std::size_t>(q - 1)] = std::string(1, test_two::k6A.key_letter(q));
  before[50] = "P";
  ExamRun run(testtwo::pair_6a(), join(before));
  run.h().keys("by");  // Erase existing answers, and yes to the question
  run.run();
  EXPECT_EQ(run.answers(), all_of("-"));
  const std::vector<Attempt> all = testtwo::history::read(run.path("").parent_path());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].answers, before);
  EXPECT_EQ(all[0].sections[0].right, 40);
  EXPECT_EQ(all[0].sections[0].omitted, 5);
  EXPECT_EQ(all[0].sections[1].omitted, 35);
  expect_scored_as_the_report(all[0], "erase");
}

TEST(History, NothingIsKeptOfAPairAllUnanswered) {
  ExamRun run(testtwo::pair_6a());
  run.testing();
  run.h().keys("C");
  run.run();
  EXPECT_FALSE(fs::exists(run.path(std::string(testtwo::history::kFileName))));
}

TEST(History, SeveralAttemptsInOrderAndTheSameAnswersOnlyOnce) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
  const std::vector<Records> attempts = {all_of("A"), all_of("B"), all_of("B"), all_of("C")};
  for (const Records& a : attempts) {
    Records loaded = a;
    loaded.insert(loaded.begin(), std::string());  // pair-wide numbers from 1
    testtwo::history::keep(dir.path(), "6A", loaded);
  }
  const std::vector<Attempt> all = testtwo::history::read(dir.path());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].answers, all_of("A"));
  EXPECT_EQ(all[1].answers, all_of("B"));
  EXPECT_EQ(all[2].answers, all_of("C"));
  for (const Attempt& a : all) expect_scored_as_the_report(a, a.answers[0]);
}

TEST(History, ACrashInTheMiddleOfAnAppendLosesOnlyThatLine) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
  Records loaded = all_of("A");
  loaded.insert(loaded.begin(), std::string());
  testtwo::history::keep(dir.path(), "6A", loaded);
  const std::string whole = testutil::read_file(dir / std::string(testtwo::history::kFileName));
  // A second line cut off half-way, as a crash during its write leaves it.
  const std::string cut = whole.substr(0, whole.size() / 2);
  testutil::write_file(dir / std::string(testtwo::history::kFileName), whole + cut);
  ASSERT_EQ(testtwo::history::read(dir.path()).size(), 1u);

  loaded = all_of("E");
  loaded.insert(loaded.begin(), std::string());
  testtwo::history::keep(dir.path(), "6A", loaded);
  const std::vector<Attempt> all = testtwo::history::read(dir.path());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].answers, all_of("E"));
  EXPECT_EQ(testutil::read_file(dir / std::string(testtwo::history::kFileName)).find(whole + cut + "\n"), 0u);
}

TEST(History, LinesThatAreNotWholeAttemptsAreSkipped) {
  Attempt a;
  a.time = "2026-12-24 09:35:12";
  a.pair = "6B";
  a.answers = Records(65, "A");
  a.other_pair = "6A";
  a.other_answers = Records(80, "-");
  // Counts and scores as the programs write them: a line holding others is
  // no attempt.
  a.sections = {{{4, 10, 30, 0}, {5, 5, 20, 0}}};
  a.scaled = {290, 300};
  const std::string line = testtwo::history::line_of(a);
  ASSERT_TRUE(testtwo::history::parse(line));
  EXPECT_EQ(testtwo::history::parse(line)->answers, a.answers);
  for (const std::string& bad :
       {std::string(), line.substr(0, line.size() - 1), std::string("{}"), std::string("not json"), line.substr(0, 40)})
    EXPECT_FALSE(testtwo::history::parse(bad)) << bad;
  Attempt short_one = a;
  short_one.answers.pop_back();
  EXPECT_FALSE(testtwo::history::parse(testtwo::history::line_of(short_one)));
}

}  // namespace
