// The timer of a Testing-Mode section: T hides and shows the minutes and
// the time bar's arrows, the warning at five minutes left, and extended
// time (trevanic --time) for the section, the minutes and the bar.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;

constexpr unsigned char kBar = 0xCD;
constexpr unsigned char kArrow = 0xAE;
// This text and the warning both begin with a blank, so their first visible character is in column
// 2, where the colour is checked.
const std::string kLegend = " [F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview";
const std::string kWarning = " 5 minutes left in this section";

// Arrows fill the bar from column 40 leftward to 16, so the leftmost one tells how much time is
// used. For question 1, with 25 seconds, that is about a column a second: 35 at 5 s, 16 when the
// bar has run out. 0 means no arrow is shown.
int leftmost_arrow(const rt::Screen& s) {
  for (int c = 16; c <= 40; ++c)
    if (s.cell(2, c).ch == kArrow) return c;
  return 0;
}

int refusals(ExamRun& run) {
  int n = 0;
  // A refused key sounds 200 Hz for 0.2 ticks, and the comparison adds 1 for each. H is refused on
  // a question, so these tests use it to record the screen at a chosen moment; all it changes
  // there is to end a warning.
  for (const rt::Sound& s : run.h().sounds()) n += s.hz == 200 && s.ticks == 0.2;
  return n;
}

std::vector<rt::Sound> warning_tones(ExamRun& run) {
  std::vector<rt::Sound> out;
  for (const rt::Sound& s : run.h().sounds())
    if (s.hz == 800 && s.ticks == 2) out.push_back(s);
  return out;
}

// Row 2 as it stands when the timer is hidden: the bar without arrows, no
// minutes, the clock.
void expect_hidden(const rt::Screen& s, const std::string& what) {
  for (int c = 16; c <= 39; ++c) EXPECT_EQ(s.cell(2, c).ch, kBar) << what << ", column " << c;
  // Column 40 is where the first arrow would stand, one past the bar, so it must be blank and not
  // a bar character. The minutes belong in the columns after it.
  EXPECT_EQ(s.cell(2, 40).ch, ' ') << what;
  EXPECT_EQ(s.text_at(2, 41, 27), std::string(27, ' ')) << what;
  EXPECT_EQ(s.cell(2, 68).fg, 11) << what;
}

TEST(HideTimer, HidesTheMinutesAndTheArrowsWhileTheClockRunsOn) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key_at("T", 5).key_at("H", 6).key_at("H", 70).key_at("T", 71).key_at("H", 72);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  // A kept screen is what a key finds before it acts. Indexes 0 and 1 come from the start of the
  // section and 2 from T at 5 s, so the effect of T first shows at index 3.
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 7u);
  EXPECT_EQ(leftmost_arrow(at[2]), 35) << "arrows before T";
  expect_hidden(at[3], "at 6 s");
  EXPECT_EQ(at[3].text_at(2, 68, 6), "10:00:");
  expect_hidden(at[4], "at 70 s");
  EXPECT_EQ(at[4].text_at(2, 68, 6), "10:01:") << "the clock text stays and runs on";
  // Shown again: the minutes of the section clock, the bar run out meanwhile.
  EXPECT_EQ(at[6].text_at(2, 51, 16), " 29 MINUTES LEFT");
  // Minutes are rounded up: at 72 s, 1800 - 72 = 1728 s are 28.8 minutes, shown as 29. The bar's
  // 25 seconds are long over, so its arrows reach column 16.
  EXPECT_EQ(leftmost_arrow(at[6]), 16);
  for (int c = 16; c <= 40; ++c) EXPECT_EQ(at[6].cell(2, c).ch, kArrow) << c;
  EXPECT_EQ(at[6].cell(2, 30).fg, 11);
  // The rest of the screen is as T found it; T is no refusal.
  for (int r = 3; r <= 25; ++r) EXPECT_EQ(at[3].row_text(r), at[2].row_text(r)) << r;
  EXPECT_EQ(trimmed(at[3], 25), kLegend);
  EXPECT_EQ(refusals(run), 3) << "the three H, not the two T";
}

TEST(HideTimer, ShownAgainItIsTheRowOfARunWithoutT) {
  // At each moment, hidden and shown again, row 2 is what it would be had
  // T never been pressed: the arrows moved on unseen, and stopped unseen
  // where the question was answered.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, double>> keys;  // T pressed twice among them
  };
  const Case cases[] = {
      {"hidden 3 s to 12 s", {{"T", 3}, {"T", 12}, {"H", 14}}},
      {"answered while hidden", {{"T", 3}, {"B", 8}, {"T", 15}, {"H", 20}}},
      {"changed while hidden", {{"T", 3}, {"B", 8}, {"C", 9}, {"T", 15}, {"H", 20}}},
      {"shown after the bar ran out", {{"T", 1}, {"T", 40}, {"H", 41}}},
      {"across a typed number", {{"B", 2}, {"T", 3}, {"1", 4}, {"2", 70}, {"T", 71}, {"H", 72}}},
  };
  for (const Case& c : cases) {
    ExamRun with_t(testtwo::pair_6a());
    ExamRun without(testtwo::pair_6a());
    with_t.testing();
    without.testing();
    // Both runs get the same keys at the same moments, less T, so clock, minutes and bar have to
    // agree at the last one.
    for (const auto& [k, t] : c.keys) {
      with_t.h().key_at(k, t);
      if (k != "T") without.h().key_at(k, t);
    }
    with_t.run();
    without.run();
    EXPECT_EQ(with_t.h().screen().row_text(2), without.h().screen().row_text(2)) << c.what;
    for (int col = 16; col <= 66; ++col)
      EXPECT_EQ(with_t.h().screen().cell(2, col), without.h().screen().cell(2, col)) << c.what << ", column " << col;
  }
}

TEST(HideTimer, LastsForTheRunAndTimeUpComesAsBefore) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key("T", 1);
  examtest::to_second_section(run.h(), 1);
  // The number given to key counts seconds from the previous key, the one given to key_at is a
  // moment of the run. Section 2 starts early here, so x at 1900 s comes after its 1800 s are
  // over.
  run.h().key("H", 2).key("B", 1).key("H", 70).key_at("x", 1900);
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 11u);
  EXPECT_EQ(at[7].text_at(1, 55, 22), " Test Two:  Section 2 ");
  expect_hidden(at[7], "section 2, question 1");
  expect_hidden(at[9], "section 2, after the answer");
  EXPECT_EQ(trimmed(at[10], 12), std::string(29, ' ') + "Time is up!");
}

TEST(HideTimer, LearningModeRefusesT) {
  ExamRun with_t(testtwo::pair_6a());
  ExamRun without(testtwo::pair_6a());
  with_t.learning().h().key_at("T", 3).key_at("B", 4).key_at(" ", 5).key_at("n", 6).key_at("t", 7).key_at("H", 9);
  without.learning().h().key_at("B", 4).key_at(" ", 5).key_at("n", 6).key_at("H", 9);
  with_t.run();
  without.run();
  EXPECT_EQ(refusals(with_t), refusals(without) + 2);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(with_t.h().screen().row_text(r), without.h().screen().row_text(r)) << r;
  // T has a screen of its own in the first run, so the screen at B is index 3 there and index 2 in
  // the other.
  EXPECT_EQ(leftmost_arrow(with_t.h().screens_at_keys().at(3)), leftmost_arrow(without.h().screens_at_keys().at(2)))
      << "the arrows at B as without T";
}

TEST(TimeWarning, AtFiveMinutesLeftForTenSecondsWithOneTone) {
  ExamRun run(testtwo::pair_6a());
  // The section lasts 1800 s, so five minutes are left at 1500 s. The key at 1505 s finds the
  // notice and then ends it: index 4 still shows it, index 5 does not.
  run.testing().h().key_at("B", 10).key_at("H", 1499).key_at("H", 1505).key_at("H", 1515);
  run.run();
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 6u);
  EXPECT_EQ(trimmed(at[3], 25), kLegend) << "the after-answer wait, before";
  EXPECT_EQ(trimmed(at[4], 25), kWarning);
  EXPECT_EQ(at[4].cell(25, 2).fg, 11);
  EXPECT_EQ(at[4].text_at(2, 51, 4), " 5  ");
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(at[4].row_text(r), at[3].row_text(r)) << "row " << r;
  // Ended by the key at 1505 s; nothing more by 1515 s.
  EXPECT_EQ(trimmed(at[5], 25), kLegend);
  EXPECT_EQ(trimmed(run.h().screen(), 25), kLegend);
  const std::vector<rt::Sound> tones = warning_tones(run);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].at, 1500, 2 * rt::kTick);
}

TEST(TimeWarning, TheLegendComesBackAfterTenSecondsOrAtTheNextKey) {
  struct Case {
    const char* what;
    double key;  // the first key after the warning
    std::string row25;
  };
  const Case cases[] = {
      {"9 s later", 1509, kWarning},
      {"11 s later", 1511, kLegend},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    // At 1509.5 s the ten seconds are not yet over, so the legend there can only come from the key
    // at 1509 s. At 1511 s it is back without any key.
    run.testing().h().key_at("H", c.key).key_at("H", c.key + 0.5);
    run.run();
    const auto& at = run.h().screens_at_keys();
    ASSERT_EQ(at.size(), 4u) << c.what;
    EXPECT_EQ(trimmed(at[2], 25), c.row25) << c.what;
    EXPECT_EQ(trimmed(at[3], 25), kLegend) << c.what << ": the key ended it";
    EXPECT_EQ(at[3].cell(25, 2).fg, 11) << c.what;
    for (int r = 3; r <= 24; ++r) EXPECT_EQ(at[2].row_text(r), at[3].row_text(r)) << c.what << ", row " << r;
  }
}

TEST(TimeWarning, OncePerSectionHiddenTimerOrNot) {
  struct Case {
    const char* what;
    bool hidden;
    bool two_sections;  // the first one left after its warning
  };
  for (const Case& c : {Case{"shown", false, false}, Case{"hidden", true, false}, Case{"two sections", false, true}}) {
    ExamRun run(testtwo::pair_6a());
    run.testing();
    if (c.hidden) run.h().key("T", 1);
    // Keys through the warning and on to time up: one tone, one notice.
    run.h().key("A", 1).key_at("H", 1502).key_at("x", 1600).key_at("H", 1700);
    double from = 0;
    if (c.two_sections) {
      run.h().key(rt::key::kUpKey, 1).key("y").key(kEnter);
      // The up arrow comes 1 s after the key at 1700 s, so section 2 starts at 1701 s. Its warning
      // is due at 1701 + 1500 = 3201 s and its end at 3501 s, before the x at 3511 s.
      from = 1701;
      run.h().key_at("A", from + 1).key_at("H", from + 1502).key_at("x", from + 1600);
    }
    run.h().key_at("x", from + 1810);
    run.run();
    const auto& at = run.h().screens_at_keys();
    const std::vector<rt::Sound> tones = warning_tones(run);
    ASSERT_EQ(tones.size(), c.two_sections ? 2u : 1u) << c.what;
    EXPECT_NEAR(tones.back().at, from + 1500, 1) << c.what;
    int notices = 0;
    // Of the keys in a section, just the one 1502 s after its start falls within the ten seconds,
    // so one kept screen per section shows the notice.
    for (const rt::Screen& s : at) notices += trimmed(s, 25) == kWarning;
    EXPECT_EQ(notices, c.two_sections ? 2 : 1) << c.what;
    EXPECT_EQ(trimmed(at.back(), 12), std::string(29, ' ') + "Time is up!") << c.what;
    if (c.hidden) {
      expect_hidden(at.at(at.size() - 2), c.what);
    }
  }
}

TEST(TimeWarning, NoneInLearningMode) {
  ExamRun run(testtwo::pair_6a());
  // These moments lie past 1500 s and 1800 s, where a Testing-Mode section would warn and then
  // end.
  run.learning().h().key_at("H", 1600).key_at("H", 1900);
  run.run();
  EXPECT_TRUE(warning_tones(run).empty());
  for (const rt::Screen& s : run.h().screens_at_keys()) EXPECT_NE(trimmed(s, 25), kWarning);
}

TEST(TimeWarning, OnADirectionsPageShownAgain) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(9, "2\r\nfirst page\r\n" + testutil::lines(8, "") + "second page\r\n" + testutil::lines(8, ""));
  // The two blanks pass both pages and R at 1490 s opens page 1 again. The blank at 1495 s turns
  // to page 2, where the warning comes at 1500 s; the up arrow at 1503 s, index 6, finds it there.
  run.testing().h().key(" ").key(" ").key_at("R", 1490).key_at(" ", 1495).key_at(rt::key::kUpKey, 1503);
  run.h().key_at("H", 1504);
  run.run();
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 8u);
  EXPECT_EQ(trimmed(at[6], 4), std::string(15, ' ') + "second page");
  EXPECT_EQ(trimmed(at[6], 25), kWarning);
  // The up arrow ended it: page 1, with page 1's legend.
  EXPECT_EQ(trimmed(at[7], 4), std::string(15, ' ') + "first page");
  EXPECT_EQ(trimmed(at[7], 25), " [F1] All keys");
  EXPECT_EQ(warning_tones(run).size(), 1u);
}

TEST(ExtendedTime, TheSectionTheMinutesAndTheBar) {
  struct Case {
    double factor;
    std::string minutes;  // at the start
    double limit;         // seconds of the section
  };
  // The limit is 1800 s times the factor: 1.5 gives 2700 s, which is 45 minutes.
  for (const Case& c : {Case{1.5, " 45 ", 2700}, Case{2, " 60 ", 3600}}) {
    ExamRun run(testtwo::pair_6a());
    run.h().time_factor(c.factor);
    // Question 1 recommends 25 seconds: 25 times the factor here.
    const double bar = 25 * c.factor;
    run.testing().h().key_at("H", 0.5).key_at("H", bar / 2).key_at("H", bar + 1);
    // The keys at 301 and 299 s before the end stand on either side of the warning. 301 s are just
    // over five minutes and round up to 6, still with the legend; 299 s already show the notice.
    run.h().key_at("H", c.limit - 301).key_at("H", c.limit - 299).key_at("H", c.limit - 1).key_at("x", c.limit + 5);
    EXPECT_EQ(run.run().started, "HUB6") << c.factor;
    const auto& at = run.h().screens_at_keys();
    ASSERT_EQ(at.size(), 9u) << c.factor;
    EXPECT_EQ(at[2].text_at(2, 51, 16), c.minutes + "MINUTES LEFT") << c.factor;
    // The arrows follow the share of time used, not the seconds: half of 25 columns is 12.5, which
    // puts the leftmost at 40 - 12 = 28 for both factors.
    EXPECT_EQ(leftmost_arrow(at[3]), 28) << c.factor << ": halfway along the bar";
    EXPECT_EQ(leftmost_arrow(at[4]), 16) << c.factor;
    EXPECT_EQ(at[5].text_at(2, 51, 4), " 6  ") << c.factor;
    EXPECT_EQ(trimmed(at[5], 25), kLegend) << c.factor;
    EXPECT_EQ(trimmed(at[6], 25), kWarning) << c.factor << ": five minutes, whatever the factor";
    EXPECT_EQ(at[7].text_at(1, 21, 11), "QUESTION 1 ") << c.factor << ": not yet up";
    EXPECT_EQ(trimmed(at[8], 12), std::string(29, ' ') + "Time is up!") << c.factor;
  }
}

TEST(ExtendedTime, LearningModeBarsScaleToo) {
  ExamRun run(testtwo::pair_6a());
  run.h().time_factor(2);
  // With factor 2 the 25 seconds become 50, so 25 s is halfway and 51 s is past the end of the
  // bar.
  run.learning().h().key_at("H", 25).key_at("H", 51);
  run.run();
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(leftmost_arrow(at.at(2)), 28);
  EXPECT_EQ(leftmost_arrow(at.at(3)), 16);
  EXPECT_EQ(at.at(2).text_at(2, 51, 16), std::string(16, ' '));
}

TEST(ExtendedTime, NamedOnTheModuleMenusRow25) {
  struct Case {
    double factor;
    std::string row25;
  };
  // The notice is set to the right and ends in column 79 whatever its length: 37 blanks + 42
  // characters for x1.5, 39 + 40 for x2. Factor 1 leaves the row empty.
  const Case cases[] = {
      {1, ""},
      {1.5, std::string(37, ' ') + "Extended time: 45 minutes a section (x1.5)"},
      {2, std::string(39, ' ') + "Extended time: 60 minutes a section (x2)"},
  };
  for (const Case& c : cases) {
    // The menu is checked without and with stored answers, since the notice must depend on the
    // factor alone.
    for (bool answered : {false, true}) {
      ExamRun run(testtwo::pair_6b(), answered ? examtest::made_answers(65, {{3, "C"}}) : std::optional<std::string>());
      run.h().time_factor(c.factor);
      run.h().key("H");
      run.run();
      const rt::Screen& menu = run.h().screens_at_keys().at(0);
      EXPECT_EQ(menu.text_at(5, 25, 15), "[A]   Take test");
      EXPECT_EQ(trimmed(menu, 25), c.row25) << c.factor;
      for (int r : {2, 3, 4, 6, 8, 10, 12, 16, 20, 24}) EXPECT_EQ(trimmed(menu, r), "") << c.factor << ", row " << r;
    }
  }
}

}  // namespace
