// A timed section that survives a pause: leaving it in Testing Mode keeps
// its time left in the clock file beside the answer file ("T6A.CLK"), and
// the next start of the same section in Testing Mode goes on with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "fixture.h"
#include "testtwo/clock_file.h"

namespace {

namespace fs = std::filesystem;
using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;

const std::string kLegend = " [F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview";

std::string clock_file(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The seconds left of a section in a clock file, -1 for none.
int seconds_left(ExamRun& run, int section) {
  const auto state =
      testtwo::clock_file::read(run.path(""), run.code(), {run.pair().first_section, run.pair().second_section});
  if (!state) return -1;
  const auto it = state->seconds_left.find(section);
  return it == state->seconds_left.end() ? -1 : it->second;
}

TEST(ResumedClock, QuitThenStartedAgainGoesOnWithTheTimeLeft) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key_at("B", 5).key_at(kEnter, 6).key_at(kEsc, 125).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  EXPECT_EQ(testutil::read_file(run.path("T6A.CLK")),
            clock_file({"TREVANIC CLOCK", "factor 1", "section 1 1675", "end"}));
  // Started again in the same folder: 1675 s are 27 minutes and some.
  run.h().key("a").key("a").key("H", 1).key("H", 11);
  run.run();
  const auto& at = run.h().screens_at_keys();
  const rt::Screen& resumed = at.at(at.size() - 2);
  EXPECT_EQ(resumed.text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(resumed.text_at(2, 51, 16), " 28 MINUTES LEFT");
  EXPECT_EQ(trimmed(resumed, 25), " Resumed: 28 minutes left");
  EXPECT_EQ(resumed.cell(25, 2).fg, 11);
  EXPECT_EQ(trimmed(at.back(), 25), kLegend) << "the key ended it";
}

TEST(ResumedClock, TheNoticeStandsTenSeconds) {
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.path("T6A.CLK"), clock_file({"TREVANIC CLOCK", "factor 1", "section 1 1020", "end"}));
  run.testing().h().key_at("H", 9).key_at("H", 9.5).key_at("H", 30);
  run.run();
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 5u);
  EXPECT_EQ(trimmed(at[2], 25), " Resumed: 17 minutes left");
  EXPECT_EQ(at[2].text_at(2, 51, 16), " 17 MINUTES LEFT");
  EXPECT_EQ(trimmed(at[3], 25), kLegend);
  // Without a key: gone after ten seconds.
  ExamRun quiet(testtwo::pair_6a());
  testutil::write_file(quiet.path("T6A.CLK"), clock_file({"TREVANIC CLOCK", "factor 1", "section 1 1020", "end"}));
  quiet.testing().h().key_at("H", 11);
  quiet.run();
  EXPECT_EQ(trimmed(quiet.h().screens_at_keys().at(2), 25), kLegend);
}

TEST(ResumedClock, TimeUpComesWithTheTimeLeft) {
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.path("T6A.CLK"), clock_file({"TREVANIC CLOCK", "factor 1", "section 1 240", "end"}));
  run.testing().h().key_at("B", 2).key_at("H", 235).key_at("x", 245);
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 5u);
  EXPECT_EQ(at[3].text_at(2, 51, 4), " 1  ");
  EXPECT_EQ(trimmed(at[4], 12), std::string(29, ' ') + "Time is up!");
  // Less than five minutes were left: the notice told them, no warning.
  for (const rt::Sound& s : run.h().sounds()) EXPECT_FALSE(s.hz == 800) << s.at;
  // Time up clears it.
  EXPECT_EQ(seconds_left(run, 1), -1);
  EXPECT_EQ(run.answers().at(0), "B");
}

TEST(ResumedClock, TheSecondSectionGoesOnWithItsOwnTime) {
  ExamRun run(testtwo::pair_6b());
  testutil::write_file(run.path("T6B.CLK"), clock_file({"TREVANIC CLOCK", "factor 1", "section 5 600", "end"}));
  run.testing().h().key("H", 1);
  examtest::to_second_section(run.h(), 1);
  run.h().key("H", 1);
  run.run();
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(at.at(2).text_at(2, 51, 16), " 30 MINUTES LEFT") << "section 4 afresh";
  EXPECT_EQ(trimmed(at.at(2), 25), kLegend);
  const rt::Screen& five = at.back();
  EXPECT_EQ(five.text_at(1, 55, 21), " Test Two: Section 5 ");
  EXPECT_EQ(five.text_at(2, 51, 16), " 10 MINUTES LEFT");
  EXPECT_EQ(trimmed(five, 25), " Resumed: 10 minutes left");
  // Section 4 was ended: no time of it is kept; section 5's stays.
  EXPECT_EQ(seconds_left(run, 4), -1);
  EXPECT_EQ(seconds_left(run, 5), 600);
}

TEST(ResumedClock, KeptAsItGoesAtEveryMinuteAndEverySave) {
  ExamRun run(testtwo::pair_6a());
  std::vector<std::pair<double, int>> seen;  // (time, seconds left in the file)
  bool quit = false;
  run.testing().h().key_at("B", 10).key_at(kEnter, 11);
  run.h().respond([&](const rt::Screen&) -> std::string {
    const int left = seconds_left(run, 1);
    if (seen.empty() || seen.back().second != left) seen.emplace_back(run.h().now(), left);
    if (run.h().now() < 190) return "";
    quit = !quit;
    return quit ? kEsc : "y";
  });
  run.h().idle_limit(400);
  run.run();
  // B at 10 s saved it with the answer, then once a minute.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_NEAR(seen[0].second, 1790, 1);
  EXPECT_NEAR(seen[1].first, 60, 0.2);
  EXPECT_NEAR(seen[1].second, 1740, 1);
  EXPECT_NEAR(seen[2].first, 120, 0.2);
  EXPECT_NEAR(seen[3].first, 180, 0.2);
}

TEST(ResumedClock, ARequestToEndKeepsIt) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key_at("B", 10).key_at(kEnter, 11).terminate_at(200.2, SIGHUP).idle_limit(400);
  EXPECT_EQ(run.run().kind, Kind::kEnded);
  EXPECT_EQ(seconds_left(run, 1), 1599);
  EXPECT_EQ(run.answers().at(0), "B");
}

TEST(ResumedClock, ClearedWhereTheSectionStartsAfresh) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // from the module menu of a file with answers
    int section;                    // whose time is gone
    int kept;                       // the other section's seconds, -1 for none
  };
  const Case cases[] = {
      {"Erase", {"b", "y", kEsc, "y"}, 1, -1},
      {"Learning Mode", {"a", "b", "y", kEsc, "y"}, 1, -1},
      {"the end of the section", {"a", "a", "A", rt::key::kUpKey, "y", kEsc, "y"}, 1, 900},
      {"the second section's end", {"a", "a", "A", rt::key::kUpKey, "y", kEnter, "C", rt::key::kUpKey, "y"}, 2, -1},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{2, "D"}}));
    testutil::write_file(run.path("T6A.CLK"),
                         clock_file({"TREVANIC CLOCK", "factor 1", "section 1 1200", "section 2 900", "end"}));
    for (const std::string& k : c.keys) run.h().key(k);
    EXPECT_EQ(run.run().started, "HUB6") << c.what;
    EXPECT_EQ(seconds_left(run, c.section), -1) << c.what;
    EXPECT_EQ(seconds_left(run, c.section == 1 ? 2 : 1), c.kept) << c.what;
    // The next Testing-Mode start is a fresh 30 minutes.
    run.h().key("a").key("a").key("H", 1);
    run.run();
    EXPECT_EQ(run.h().screens_at_keys().back().text_at(2, 51, 16), " 30 MINUTES LEFT") << c.what;
    EXPECT_EQ(trimmed(run.h().screens_at_keys().back(), 25), kLegend) << c.what;
  }
}

constexpr char kBinary[] = "TREVANIC CLOCK\r\n\x00\xff\x1b[2J\r\nend\r\n";

TEST(ResumedClock, ADamagedFileIsNoSavedTime) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"other first line", clock_file({"TREVANIC", "factor 1", "section 1 600", "end"})},
      {"cut short", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 600"})},
      {"no factor", clock_file({"TREVANIC CLOCK", "section 1 600", "end"})},
      {"factor 3", clock_file({"TREVANIC CLOCK", "factor 3", "section 1 600", "end"})},
      {"a section of the other pair", clock_file({"TREVANIC CLOCK", "factor 1", "section 4 600", "end"})},
      {"no seconds", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 0", "end"})},
      {"too many seconds", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 3601", "end"})},
      {"a leading zero", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 0600", "end"})},
      {"a sign", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 +600", "end"})},
      {"twice the section", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 600", "section 1 500", "end"})},
      {"out of order", clock_file({"TREVANIC CLOCK", "factor 1", "section 2 600", "section 1 500", "end"})},
      {"a line after the end", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 600", "end", "end"})},
      {"a blank at the end", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 600 ", "end"})},
      {"binary", std::string(kBinary, sizeof kBinary - 1)},
      {"a long line", clock_file({"TREVANIC CLOCK", "factor 1", "section 1 6" + std::string(5000, '0'), "end"})},
  };
  for (const auto& [what, content] : cases) {
    ExamRun run(testtwo::pair_6a());
    testutil::write_file(run.path("T6A.CLK"), content);
    run.testing().h().key("H", 1);
    EXPECT_EQ(run.run().kind, Kind::kIdle) << what << ": no error screen";
    const rt::Screen& s = run.h().screens_at_keys().back();
    EXPECT_EQ(s.text_at(2, 51, 16), " 30 MINUTES LEFT") << what;
    EXPECT_EQ(trimmed(s, 25), kLegend) << what;
  }
  // Whole, in LF or CR LF: resumed.
  for (const std::string& end : {std::string("\n"), std::string("\r\n")}) {
    ExamRun run(testtwo::pair_6a());
    testutil::write_file(run.path("T6A.CLK"),
                         "TREVANIC CLOCK" + end + "factor 1" + end + "section 1 600" + end + "end");
    run.testing().h().key("H", 1);
    run.run();
    EXPECT_EQ(run.h().screens_at_keys().back().text_at(2, 51, 16), " 10 MINUTES LEFT");
  }
}

TEST(ResumedClock, ALinkIsNeverFollowed) {
  ExamRun run(testtwo::pair_6a());
  testutil::TempDir elsewhere;
  const std::string target_text = clock_file({"TREVANIC CLOCK", "factor 1", "section 1 600", "end"});
  testutil::write_file(elsewhere / "T6A.CLK", target_text);
  fs::create_symlink(elsewhere / "T6A.CLK", run.path("T6A.CLK"));
  run.testing().h().key("B", 1).key(kEsc, 1).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  EXPECT_EQ(run.h().screens_at_keys().at(2).text_at(2, 51, 16), " 30 MINUTES LEFT") << "not read through the link";
  // The save replaced the link by a file; the link's target is untouched.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run.path("T6A.CLK"))));
  EXPECT_EQ(testutil::read_file(elsewhere / "T6A.CLK"), target_text);
  EXPECT_GT(seconds_left(run, 1), 1790);
}

TEST(ResumedClock, SomethingElseUnderItsNameIsLeftAlone) {
  ExamRun run(testtwo::pair_6a());
  fs::create_directory(run.path("T6A.CLK"));
  run.testing().h().key("B", 1).key(kEsc, 1).key("y");
  EXPECT_EQ(run.run().started, "HUB6") << "no error screen";
  EXPECT_TRUE(fs::is_directory(run.path("T6A.CLK")));
  EXPECT_EQ(run.answers().at(0), "B");
}

TEST(ResumedClock, MoreThanTheSectionHasIsCutToItsTime) {
  // Kept by a run of twice the time, started again at the usual time.
  ExamRun run(testtwo::pair_6a());
  testutil::write_file(run.path("T6A.CLK"), clock_file({"TREVANIC CLOCK", "factor 2", "section 1 3000", "end"}));
  run.testing().h().key("H", 1);
  run.run();
  EXPECT_EQ(run.h().screens_at_keys().back().text_at(2, 51, 16), " 30 MINUTES LEFT");
  EXPECT_EQ(trimmed(run.h().screens_at_keys().back(), 25), " Resumed: 30 minutes left");
}

TEST(ResumedClock, TheFactorOfTheAnswersIsKeptWithThem) {
  // A Testing-Mode answer at 1.5 times the time, then a Learning-Mode one.
  ExamRun run(testtwo::pair_6a());
  run.h().time_factor(1.5);
  run.testing().h().key("B", 1).key(kEsc, 1).key("y");
  run.run();
  EXPECT_EQ(testutil::read_file(run.path("T6A.CLK")).substr(0, 28), "TREVANIC CLOCK\r\nfactor 1.5\r\n");
  EXPECT_GT(seconds_left(run, 1), 2690) << "45 minutes, less the seconds used";
  EXPECT_LT(seconds_left(run, 1), 2700);
  run.h().time_factor(1);
  // Y: Learning Mode may replace the timed answers.
  run.h().key("a").key("b").key("y").key("c").key(" ").key(kEsc).key("y");
  run.run();
  EXPECT_EQ(testutil::read_file(run.path("T6A.CLK")),
            clock_file({"TREVANIC CLOCK", "factor 1", "mode learning", "end"}));
}

TEST(ResumedClock, NoFileWhereThereIsNothingToKeep) {
  // Quit at the menu, or on the directions page before question 1 in
  // Learning Mode: no file. In Testing Mode the section had begun: its time
  // is kept, the reading not counted.
  for (const char* keys : {"", "ab", "aa"}) {
    ExamRun run(testtwo::pair_6a());
    run.set_directions(9, "1\r\n" + testutil::lines(9, "page"));
    run.h().keys(keys).key(kEsc, 100).key("y");
    EXPECT_EQ(run.run().started, "HUB6") << keys;
    if (std::string(keys) == "aa") {
      EXPECT_EQ(seconds_left(run, 1), 1800) << keys;
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(run.path("T6A.CLK")))) << keys;
    }
  }
}

}  // namespace
