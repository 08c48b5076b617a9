// Testing Mode: the question screen, the clock row, answers and their
// changes, the accepted letters and time up.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;

// Cells of the clock row are compared as raw bytes. Bars fill columns 16 to 39 at first, and
// arrows replace them from column 40 leftward.
constexpr unsigned char kBar = 0xCD;
constexpr unsigned char kArrow = 0xAE;

// The harness keeps the screen as it stood at each key read. Keys 0 and 1 choose the mode, so
// screen 2 is question 1 as the H finds it, 0.3 seconds in; the same offset of two holds in the
// tests below.
TEST(QuestionScreen, Layout) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key_at("H", 0.3);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screens_at_keys().at(2);
  EXPECT_EQ(s.text_at(1, 55, 22), " Test Two:  Section 1 ");
  EXPECT_EQ(s.cell(1, 55).bg, 11);
  // The header is 22 characters from column 55, blanks included, so its background ends at column
  // 76.
  EXPECT_EQ(s.cell(1, 76).bg, 11);
  EXPECT_EQ(s.text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(s.cell(1, 21).fg, 6);
  EXPECT_EQ(trimmed(s, 1).substr(0, 20), std::string(20, ' '));
  // The clock row.
  for (int c = 16; c <= 39; ++c) EXPECT_EQ(s.cell(2, c).ch, kBar) << c;
  EXPECT_EQ(s.cell(2, 16).fg, 6);
  // The first arrow is there from the start, before a full second has gone.
  EXPECT_EQ(s.cell(2, 40).ch, kArrow);
  EXPECT_EQ(s.cell(2, 40).fg, 11);
  EXPECT_EQ(s.text_at(2, 51, 16), " 30 MINUTES LEFT");
  // Column 52 is the 3 of the number and column 55 the M of MINUTES: the number is highlighted,
  // the words are not.
  EXPECT_EQ(s.cell(2, 52).fg, 11);
  EXPECT_EQ(s.cell(2, 55).fg, 6);
  EXPECT_EQ(s.text_at(2, 68, 8), "10:00:00");
  EXPECT_EQ(s.cell(2, 68).fg, 11);
  // The lead line in the highlight just above choice A, the choices and
  // the pass line in the normal colour.
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(trimmed(s, r), "") << r;
  EXPECT_EQ(trimmed(s, 7), std::string(15, ' ') + "Lead of question 1");
  EXPECT_EQ(s.cell(7, 16).fg, 11);
  const char letters[] = "ABCDE";
  for (int i = 0; i < 5; ++i) {
    // Choices stand on every second row, A on 8 to E on 16, which puts the pass line on 18.
    const int row = 8 + 2 * i;
    EXPECT_EQ(trimmed(s, row), std::string(15, ' ') + "(" + letters[i] + ") choice of 1") << row;
    EXPECT_EQ(s.cell(row, 16).fg, 6) << row;
    EXPECT_EQ(trimmed(s, row + 1), "") << row + 1;
  }
  EXPECT_EQ(trimmed(s, 18), std::string(15, ' ') + "(P) Pass");
  EXPECT_EQ(s.cell(18, 16).fg, 6);
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(trimmed(s, r), "") << r;
  // Row 25 names the directions key while the wait takes it.
  EXPECT_EQ(trimmed(s, 25), " [F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview");
  EXPECT_EQ(s.cell(25, 2).fg, 11);
}

// Question numbers start again at 1 in the second section, so only the header tells the sections
// apart.
TEST(QuestionScreen, SectionHeaderOfBothPairs) {
  struct Case {
    const testtwo::PairData* pair;
    int in_second;  // 0: first section
    std::string header;
  };
  const Case cases[] = {
      {&testtwo::pair_6a(), 0, " Test Two:  Section 1 "},
      {&testtwo::pair_6a(), 1, " Test Two:  Section 2 "},
      {&testtwo::pair_6b(), 0, " Test Two: Section 4 "},
      {&testtwo::pair_6b(), 1, " Test Two: Section 5 "},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    run.testing();
    if (c.in_second) examtest::to_second_section(run.h(), 1);
    ASSERT_EQ(run.run().kind, Kind::kIdle);
    const rt::Screen& s = run.h().screen();
    EXPECT_EQ(s.text_at(1, 55, static_cast<int>(c.header.size())), c.header);
    // The last highlighted column depends on the text: 76 for the 22 characters of pair 6A, 75 for
    // the 21 of pair 6B, which has one blank fewer. The column after it must be plain.
    EXPECT_EQ(s.cell(1, 54 + static_cast<int>(c.header.size())).bg, 11) << c.header;
    EXPECT_EQ(s.cell(1, 55 + static_cast<int>(c.header.size())).bg, 0) << c.header;
    EXPECT_EQ(s.text_at(1, 21, 11), "QUESTION 1 ") << c.header;
  }
}

// The minutes are rounded up: at 61 seconds 1739 are left, just under 29 minutes, shown as 29. The
// times at 59 and 61 and at 119 and 121 lie on both sides of a change. The 9 is followed by two
// blanks, so no digit of the 10 stays behind.
TEST(ClockRow, MinutesLeft) {
  struct Case {
    double at;
    std::string shown;
  };
  const Case cases[] = {{30, " 30 "},  {59, " 30 "},   {61, " 29 "},  {119, " 29 "},
                        {121, " 28 "}, {1230, " 10 "}, {1262, " 9  "}};
  ExamRun run(testtwo::pair_6a());
  run.testing();
  // H is refused without restarting the time bar, so one run can look at the row at several times.
  for (const Case& c : cases) run.h().key_at("H", c.at);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(run.h().screens_at_keys().at(2 + i).text_at(2, 51, 4), cases[i].shown) << cases[i].at;
}

// The leftmost column that holds an arrow, 0 for none.
int leftmost_arrow(const rt::Screen& s) {
  // Scanning from the left makes the first hit the furthest arrow. Column 40 means the bar has
  // just started, 16 that it is full.
  for (int c = 16; c <= 40; ++c)
    if (s.cell(2, c).ch == kArrow) return c;
  return 0;
}

// The 25 columns match the 25 seconds: at 6.3 seconds six more arrows have followed the first, and
// 40 - 6 is 34. At 24.0 the last step is not yet drawn, and once column 16 is reached nothing
// moves further.
TEST(ClockRow, ArrowsFillTheBarOverTheRecommendedTime) {
  // Question 1 has 25 seconds: one column about every second.
  struct Case {
    double at;
    int leftmost;
  };
  const Case cases[] = {{0.5, 40}, {6.3, 34}, {12.6, 28}, {24.0, 17}, {25.5, 16}, {40.0, 16}};
  ExamRun run(testtwo::pair_6a());
  run.testing();
  for (const Case& c : cases) run.h().key_at("H", c.at);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const rt::Screen& s = run.h().screens_at_keys().at(2 + i);
    EXPECT_EQ(leftmost_arrow(s), cases[i].leftmost) << cases[i].at;
    // Earlier arrows are never erased.
    for (int c = cases[i].leftmost; c <= 40; ++c) EXPECT_EQ(s.cell(2, c).ch, kArrow) << cases[i].at << " " << c;
  }
}

TEST(ClockRow, AnsweringStopsArrowsUnlessAnAnswerWasChanged) {
  // Answered at 5 s: the arrows stay at 20 s and 70 s; the minutes go on.
  {
    ExamRun run(testtwo::pair_6a());
    run.testing().h().key_at("B", 5.0).key_at("H", 20.0).key_at("H", 70.0);
    run.run();
    const auto& at = run.h().screens_at_keys();
    // Five seconds give 40 - 5 = 35, and the bar stays there after the answer.
    EXPECT_EQ(leftmost_arrow(at.at(3)), 35);
    EXPECT_EQ(leftmost_arrow(at.at(4)), 35);
    EXPECT_EQ(at.at(4).text_at(2, 51, 4), " 29 ") << "the minutes agree with the clock";
    EXPECT_NE(at.at(4).text_at(2, 68, 8), at.at(3).text_at(2, 68, 8)) << "the clock text runs on";
  }
  // Changed at 6 s: the arrows keep moving after answering, in this pass.
  {
    ExamRun run(testtwo::pair_6a());
    run.testing().h().key_at("B", 5.0).key_at("C", 6.0).key_at("H", 20.0).key_at(kEnter, 21.0).key_at("H", 23.0);
    run.run();
    const auto& at = run.h().screens_at_keys();
    // The bar did not stop at the 34 or 35 of the first answer: at 20 seconds it has come to
    // column 21.
    EXPECT_EQ(leftmost_arrow(at.at(4)), 21);
    EXPECT_EQ(at.at(4).text_at(2, 51, 4), " 30 ");
    // Question 2, not yet answered, and the changed pass: arrows as usual.
    EXPECT_EQ(at.at(6).text_at(1, 21, 11), "QUESTION 2 ");
    // Question 2 came up at the Enter at 21 seconds, so its own bar is two seconds old: 40 - 2 =
    // 38.
    EXPECT_EQ(leftmost_arrow(at.at(6)), 38);
  }
}

// The limit belongs to the section and not to the question: question 2 was reached at 11 seconds,
// yet time is up at 1800. The H half a second earlier must still find the question, and the x
// meets the time-up screen.
TEST(TimeUp, AfterThirtyMinutesOfSectionTime) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key_at("B", 10).key_at(kEnter, 11).key_at("C", 100).key_at("H", 1799.5).key_at("x", 1805);
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  // Two keys for the mode and the five given above.
  ASSERT_EQ(at.size(), 7u);
  EXPECT_EQ(at[5].text_at(1, 21, 11), "QUESTION 2 ") << "not yet up";
  const rt::Screen& up = at[6];
  EXPECT_EQ(trimmed(up, 12), std::string(29, ' ') + "Time is up!");
  EXPECT_TRUE(up.cell(12, 30).blink);
  EXPECT_EQ(up.cell(12, 30).fg, 11);
  EXPECT_EQ(trimmed(up, 1), "");
  EXPECT_EQ(up.text_at(23, 1, 80), std::string(80, '\xC4'));
  EXPECT_EQ(trimmed(up, 24), std::string(15, ' ') + "Hit any key to continue ... ...");
  std::vector<rt::Sound> beeps;
  for (const rt::Sound& s : run.h().sounds())
    if (s.beep) beeps.push_back(s);
  ASSERT_EQ(beeps.size(), 2u);
  // The small margin below allows for rounding in the summed clock; above it the beep may be late
  // by two ticks at the most.
  EXPECT_GE(beeps[0].at, 1800.0 - 1e-6);
  EXPECT_LE(beeps[0].at, 1800.0 + 2 * rt::kTick);
  // Every letter given is kept; the run does not go on to section 2.
  std::vector<std::string> expected(80, "-");
  expected[0] = "B";
  // C was given but never confirmed with Enter, and it still counts when time runs out.
  expected[1] = "C";
  EXPECT_EQ(run.answers(), expected);
  EXPECT_EQ(run.h().screen().text_at(12, 20, 26), "One moment, please ... ...");
}

// Time spent on the directions is added to the section's end. The blank comes 300 seconds after
// the jump to question 16, so the section should run until about 2100 instead of 1800.
TEST(TimeUp, DirectionsReadDoNotShortenTheSection) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(5, "1\r\n" + testutil::lines(9, "Directions for sentence completions"));
  // A five-minute read of the directions before question 16.
  run.testing().h().key_at("A", 1).keys("16").key(" ", 300).key_at("H", 1790).key_at("H", 1805).key_at("x", 2105);
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  // Screen 2 is at the A, 3 and 4 are at the digits, 5 shows the directions, 6 and 7 are the two H
  // keys and 8 is the x. The A comes first because a digit is refused while the question has no
  // answer.
  ASSERT_EQ(at.size(), 9u);
  EXPECT_EQ(trimmed(at[5], 4), std::string(15, ' ') + "Directions for sentence completions");
  EXPECT_EQ(at[6].text_at(1, 21, 12), "QUESTION 16 ");
  // At 1790 only 1490 seconds count, which leaves 310, shown as 6 minutes. Without the allowance
  // it would be 1.
  EXPECT_EQ(at[6].text_at(2, 51, 4), " 6  ");
  // At 1805 the plain 30 minutes are over, but the question is still up.
  EXPECT_EQ(at[7].text_at(1, 21, 12), "QUESTION 16 ");
  EXPECT_EQ(trimmed(at[8], 12), std::string(29, ' ') + "Time is up!");
  for (const rt::Sound& s : run.h().sounds()) {
    if (s.beep) {
      EXPECT_NEAR(s.at, 2101, 1.5);
    }
  }
}

TEST(TimeUp, ASectionAcrossMidnightIsTimedFromTheMonotonicClock) {
  ExamRun run(testtwo::pair_6a());
  // The run starts at 23:59:30, so the time of day falls back to zero half a minute in. A section
  // timed by it would get a wrong length.
  run.h().wall_clock(86400 - 30);
  run.testing().h().key_at("H", 1.5).key_at("H", 65).key_at("H", 1790).key_at("x", 1805);
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 6u);
  EXPECT_EQ(at[2].text_at(2, 68, 8), "23:59:31");
  // 65 seconds after 23:59:30 is 00:00:35; the row still holds the second drawn before that.
  EXPECT_EQ(at[3].text_at(2, 68, 8), "00:00:34");
  EXPECT_EQ(at[3].text_at(2, 51, 4), " 29 ");
  EXPECT_EQ(at[4].text_at(2, 51, 4), " 1  ");
  EXPECT_EQ(trimmed(at[5], 12), std::string(29, ' ') + "Time is up!");
}

TEST(Answers, ChangingAnAnswerMovesTheHighlight) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().keys("A").key(kEnter).keys("A").key(kEnter).keys("B").key("d").key(kEsc).key("Y");
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  // Screen 7 was noted as the d was read, so it shows the effect of B; screen 8, at the Esc, shows
  // that of d. B is on row 10 and D on row 14.
  const rt::Screen& after_b = at.at(7);
  EXPECT_EQ(after_b.text_at(1, 21, 11), "QUESTION 3 ");
  EXPECT_EQ(after_b.cell(10, 16).fg, 11);
  EXPECT_EQ(after_b.cell(14, 16).fg, 6);
  const rt::Screen& after_d = at.at(8);
  EXPECT_EQ(after_d.cell(10, 16).fg, 6);
  EXPECT_EQ(after_d.cell(14, 16).fg, 11);
  EXPECT_EQ(after_d.cell(7, 16).fg, 11) << "the lead line keeps its highlight";
  // The legend is back after the change.
  EXPECT_EQ(after_d.text_at(24, 2, 14), "[\x1B] Last passe");
  std::vector<std::string> expected(80, "-");
  expected[0] = expected[1] = "A";
  // The lower-case d is stored as a capital, and it replaces the B.
  expected[2] = "D";
  EXPECT_EQ(run.answers(), expected);
}

TEST(Answers, PassIsRecordedAndHighlighted) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().keys("p").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  // Screen 3 is the one at the Esc, after the p has taken effect; row 18 is the pass line.
  const rt::Screen& s = run.h().screens_at_keys().at(3);
  EXPECT_EQ(s.cell(18, 16).fg, 11);
  EXPECT_EQ(run.answers().at(0), "P");
}

// Some questions have no choice E, and there the letter must be refused and leave no record.
TEST(Answers, WhichLettersEachQuestionAccepts) {
  struct Case {
    const testtwo::PairData* pair;
    int question;  // pair-wide
    bool accepts_e;
  };
  // In pair 6A questions 53 to 72 do not take E, so the cases stand on both sides of each edge.
  // Pair 6B takes it at 53 too, which shows that the rule goes by pair and not by number alone.
  const Case cases[] = {
      {&testtwo::pair_6a(), 45, true},  {&testtwo::pair_6a(), 52, true}, {&testtwo::pair_6a(), 53, false},
      {&testtwo::pair_6a(), 72, false}, {&testtwo::pair_6a(), 73, true}, {&testtwo::pair_6b(), 53, true},
      {&testtwo::pair_6b(), 65, true},  {&testtwo::pair_6b(), 40, true},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    run.testing();
    const int first_last = c.pair->first_section_last;
    if (c.question <= first_last) {
      // The jump by number works only once the current question has an answer, so question 1 gets
      // an A first.
      run.h().key("A");
      for (char ch : examtest::typed(c.question)) run.h().key(std::string(1, ch));
    } else {
      // The helper counts within the section: question 53 of pair 6A is 53 - 45 = 8 there.
      examtest::to_second_section(run.h(), c.question - first_last);
    }
    // Ten seconds in, "e": refused with the tone and a fresh time bar, or
    // recorded as "E".
    run.h().key("e", 10).key("H", 0.5).key(kEsc).key("y");
    EXPECT_EQ(run.run().started, "HUB6") << c.question;
    const auto& at = run.h().screens_at_keys();
    // The last three keys are H, Esc and y, so this is the screen at the H, half a second after
    // the e.
    const rt::Screen& after = at.at(at.size() - 3);
    const std::string what = std::string(c.pair->code) + " " + std::to_string(c.question);
    EXPECT_EQ(after.text_at(1, 21, 9), "QUESTION ") << what;
    EXPECT_EQ(run.answers().at(c.question - 1), c.accepts_e ? "E" : "-") << what;
    const auto& sounds = run.h().sounds();
    int refusals = 0;
    // Each tone of 200 Hz adds one. The H is always refused, so an accepted e leaves the count at
    // 1 and a refused one makes it 2.
    for (const rt::Sound& s : sounds) refusals += s.hz == 200;
    EXPECT_EQ(refusals, c.accepts_e ? 1 : 2) << what << ": the H, and the refused e";
    if (!c.accepts_e) {
      // Ten seconds had already put arrows into these columns; only a restarted bar shows them as
      // bars again.
      for (int col = 16; col <= 39; ++col) EXPECT_EQ(after.cell(2, col).ch, kBar) << what << " " << col;
      EXPECT_EQ(after.cell(2, 40).ch, kArrow) << what;
    }
  }
}

// Enter is among these keys because it does nothing until there is an answer, and so is a digit.
// The keys that row 25 offers, such as M and O, are left out.
TEST(Answers, KeysWithoutMeaningAtTheAnswerWait) {
  ExamRun run(testtwo::pair_6a());
  run.testing();
  const std::vector<std::string> refused = {"H",
                                            "K",
                                            "Q",
                                            "F",
                                            "5",
                                            kEnter,
                                            rt::key::kUpKey,
                                            rt::key::kLeftKey,
                                            rt::key::kRightKey,
                                            rt::key::extended(rt::key::kHome),
                                            " "};
  for (const auto& k : refused) run.h().key(k);
  run.h().key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  int refusals = 0;
  for (const rt::Sound& s : run.h().sounds()) refusals += s.hz == 200 && s.ticks == 0.2;
  // One short tone for each key shows that none was passed over in silence or refused twice.
  EXPECT_EQ(refusals, static_cast<int>(refused.size()));
  EXPECT_EQ(run.answers(), std::vector<std::string>(80, "-"));
  // The last screen is the quit dialog, which leaves row 1 in place, so the question number can
  // still be read there.
  EXPECT_EQ(run.h().screens_at_keys().back().text_at(1, 21, 11), "QUESTION 1 ");
}

TEST(Answers, EscDeclinedAtTheAnswerWaitClearsThePromptAndRestartsTheBar) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key_at(kEsc, 10).key("n", 1).key("H", 0.5);
  run.run();
  const auto& at = run.h().screens_at_keys();
  const rt::Screen& dialog = at.at(3);
  EXPECT_EQ(dialog.text_at(24, 16, 25), "Quit to main menu [Y/N]? ");
  const rt::Screen& after = at.at(4);
  EXPECT_EQ(trimmed(after, 23), "");
  EXPECT_EQ(trimmed(after, 24), "");
  // The H comes 11.5 seconds after the start. A bar that had gone on running would be near column
  // 29, so an arrow in column 40 alone means it began anew after the n.
  EXPECT_EQ(leftmost_arrow(after), 40);
  EXPECT_EQ(after.text_at(1, 21, 11), "QUESTION 1 ");
}

}  // namespace
