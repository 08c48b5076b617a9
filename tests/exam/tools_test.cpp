// The student's tools at the question screen: M marks a question for
// review, X and a letter strike a choice out, O shows the section's
// overview, and F1 on a directions page shows every key; row 25 names them.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::made_answers;
using examtest::trimmed;

const std::string kF1 = rt::key::extended(rt::key::kF1);
// Eight characters with the leading \x04, so it fills columns 12 to 19 of row 1. The title starts
// at column 21, and the tests read the mark with text_at(1, 12, 8) on the strength of that length.
const std::string kMarked = "\x04 MARKED";
const std::string kLegend = " [F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview";
const std::string kTutoringLegend = " [F1] or [R] Directions  [M] Mark  [O] Overview";
const std::string kStrikePrompt = " Strike out or restore which choice? [A]-[E]";
// Colour numbers compared with a cell's fg. kHighlight is compared with bg as well, where text is
// shown in inverse.
constexpr int kNormal = 6;
constexpr int kHighlight = 11;
constexpr int kDim = 8;

// Recognises the refusal tone by its exact pitch and length. Both are compared for equality, so if
// the program's tone changes in either, the count drops to 0 and the tests that expect refusals
// fail.
int refusals(ExamRun& run) {
  int n = 0;
  for (const rt::Sound& s : run.h().sounds()) n += s.hz == 200 && s.ticks == 0.2;
  return n;
}

// The first cell where rows from..to of two screens differ, outside the
// columns skip_from..skip_to of row skip_row; empty when none.
std::string difference(const rt::Screen& a, const rt::Screen& b, int from, int to, int skip_row = 0, int skip_from = 0,
                       int skip_to = 0) {
  // Rows and columns count from 1. The default skip_row of 0 therefore matches no row, and a call
  // without the last three arguments compares full rows.
  for (int r = from; r <= to; ++r)
    for (int c = 1; c <= rt::kCols; ++c) {
      if (r == skip_row && c >= skip_from && c <= skip_to) continue;
      // Compares whole cells, so a change of colour counts as well as a change of character. The
      // text of both rows goes into the result because callers compare it with "" and gtest then
      // prints where the screens part.
      if (!(a.cell(r, c) == b.cell(r, c)))
        return "row " + std::to_string(r) + ", column " + std::to_string(c) + ": \"" + trimmed(a, r) + "\" / \"" +
               trimmed(b, r) + "\"";
    }
  return {};
}

// Hands back the same run, so a test can go on with .h() and append its keys.
ExamRun& start(ExamRun& run, bool learning) { return learning ? run.learning() : run.testing(); }

const char* mode_name(bool learning) { return learning ? "learning" : "testing"; }

// The key letter of question 1, and a wrong one.
std::string right_letter(const testtwo::PairData& pair) { return std::string(1, pair.answer_key[0]); }
// B serves as the wrong letter unless B is the key, and then D does. Tests that look for the
// choice on screen must allow for both: B stands on row 10, D on row 14.
std::string wrong_letter(const testtwo::PairData& pair) { return pair.answer_key[0] == 'B' ? "D" : "B"; }

// ---- Mark for review ----

TEST(Mark, ShownLeftOfTheTitleAndTakenAwayAgain) {
  struct Case {
    const testtwo::PairData* pair;
    bool learning;
    // Its length also shifts the screen indexes below, since each key adds one screen.
    std::vector<std::string> before;  // from question 1 to the wait
  };
  const Case cases[] = {
      {&testtwo::pair_6a(), false, {}},
      {&testtwo::pair_6a(), false, {"B"}},
      {&testtwo::pair_6b(), false, {}},
      {&testtwo::pair_6b(), false, {"C"}},
      {&testtwo::pair_6a(), true, {}},
      {&testtwo::pair_6a(), true, {"P"}},
      {&testtwo::pair_6b(), true, {right_letter(testtwo::pair_6b()), " "}},  // the tutoring screen
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    start(run, c.learning);
    for (const std::string& k : c.before) run.h().key(k);
    // Lower and upper case M are both sent, so the pair sets the mark and takes it off again
    // whatever the case. H is a key the question refuses; its screen is the one after the second
    // M. Esc and y then leave the section.
    run.h().key("m").key("M").key("H").key(kEsc).key("y");
    EXPECT_EQ(run.run().started, "HUB6");
    const std::string what =
        std::string(c.pair->code) + " " + mode_name(c.learning) + " after " + std::to_string(c.before.size()) + " keys";
    const auto& at = run.h().screens_at_keys();
    // screens_at_keys holds the screen as it stood when each key was taken, so the effect of a key
    // shows one entry later. Two entries come before the first key sent to question 1. With before
    // = {"C"}, the first M is entry 3, the marked screen entry 4 and the unmarked one entry 5.
    const std::size_t m = 2 + c.before.size();  // the screen at the first M
    // An ASSERT, since the references below would index past the end if the run stopped early.
    ASSERT_GT(at.size(), m + 2) << what;
    const rt::Screen& before = at[m];
    const rt::Screen& marked = at[m + 1];
    const rt::Screen& unmarked = at[m + 2];
    EXPECT_EQ(before.text_at(1, 12, 8), std::string(8, ' ')) << what;
    EXPECT_EQ(marked.text_at(1, 12, 8), kMarked) << what;
    for (int col = 12; col <= 19; ++col) EXPECT_EQ(marked.cell(1, col).fg, kHighlight) << what << " " << col;
    EXPECT_EQ(marked.text_at(1, 21, 9), "QUESTION ") << what;
    // Nothing else changed, the legend on row 25 included.
    EXPECT_EQ(difference(before, marked, 1, 1, 1, 12, 19), "") << what;
    // Row 2 is left out of this and similar comparisons: its bar and clock move on between two
    // keys even when nothing else happens.
    EXPECT_EQ(difference(before, marked, 3, 25), "") << what;
    EXPECT_EQ(difference(before, unmarked, 1, 1), "") << what;
    EXPECT_EQ(difference(before, unmarked, 3, 25), "") << what;
    EXPECT_EQ(refusals(run), 1) << what << ": only the H";
    // The answer file holds answers only.
    for (const std::string& r : run.answers()) EXPECT_TRUE(r == "-" || r.size() == 1) << what << ": " << r;
  }
}

TEST(Mark, LastsForTheRunAndShowsOnTheTutoringScreen) {
  // Testing Mode: question 1 marked, then 2, and back to 1 by its number.
  {
    ExamRun run(testtwo::pair_6a());
    // The typed 1 needs Enter, because a second digit could still follow. H comes last so that a
    // screen is recorded after the jump back to question 1.
    run.testing().h().key("M").key("A").key(kEnter).key("B").key("1").key(kEnter).key("H");
    run.run();
    const auto& at = run.h().screens_at_keys();
    // Entry 5 is the screen at B, the first key at question 2. The nine blanks are the eight
    // columns of the mark and the gap before the title.
    EXPECT_EQ(at.at(5).text_at(1, 12, 20), std::string(9, ' ') + "QUESTION 2 ") << "question 2 is not marked";
    EXPECT_EQ(at.back().text_at(1, 12, 20), kMarked + " QUESTION 1 ");
    EXPECT_EQ(run.answers().at(0), "A");
  }
  // Learning Mode: marked before a wrong letter; the tutoring screen and
  // the retry show it too.
  {
    ExamRun run(testtwo::pair_6a());
    // From entry 2 the keys are M, the wrong letter, blank, y and H. The explanation is therefore
    // on screen at y, entry 5, and the question is back for its retry at H, entry 6.
    run.learning().h().key("M").key(wrong_letter(testtwo::pair_6a())).key(" ").key("y").key("H");
    run.run();
    const auto& at = run.h().screens_at_keys();
    // substr counts from 0 while screen columns count from 1, so 15 here is column 16.
    EXPECT_EQ(at.at(5).row_text(9).substr(15, 31), "EXPLANATION OF INCORRECT ANSWER");
    EXPECT_EQ(at.at(5).text_at(1, 12, 8), kMarked) << "the tutoring screen";
    EXPECT_EQ(at.at(6).text_at(1, 12, 8), kMarked) << "the retry";
  }
}

TEST(Mark, TheArrowsStopAtMarkedQuestions) {
  // Questions 1-3 answered, 2 marked; the rest of the section unanswered.
  ExamRun run(testtwo::pair_6a());
  // At 2, M comes after the letter B, so this also covers marking a question that is already
  // answered. No Enter follows the C at 3, so the left arrow is sent from that question.
  run.testing().h().key("A").key(kEnter).key("B").key("M").key(kEnter).key("C");
  // From 3 the left arrow stops at 2, the marked one.
  run.h().key(rt::key::kLeftKey).key("B");
  // From 2 the right arrow passes 3 and stops at 4, not answered.
  run.h().key(rt::key::kRightKey).key("D");
  // Back to 1 by its number: to the left nothing is passed or marked.
  run.h().keys("1").key(kEnter).key("A").key(rt::key::kLeftKey).key(" ");
  // To the right of 1: 2, the marked one.
  run.h().key(rt::key::kRightKey).key("H");
  run.run();
  const auto& at = run.h().screens_at_keys();
  // Two entries before question 1 and one for each of the 17 keys. The fixed indexes below rest on
  // this count, so adding or removing a key means renumbering them.
  ASSERT_EQ(at.size(), 19u);
  EXPECT_EQ(at[9].text_at(1, 12, 20), kMarked + " QUESTION 2 ") << "the left arrow from 3";
  EXPECT_EQ(at[11].text_at(1, 21, 11), "QUESTION 4 ") << "the right arrow from 2";
  EXPECT_EQ(at[14].text_at(1, 21, 11), "QUESTION 1 ");
  const rt::Screen& none = at[16];
  // This wording appears once the section has a mark. WithoutMarksTheMessageIsAsBefore checks the
  // shorter one, which also starts four columns further right.
  EXPECT_EQ(trimmed(none, 24),
            std::string(11, ' ') + "No more passed or marked questions.  Hit any key to continue ... ...");
  EXPECT_EQ(none.cell(24, 12).fg, kHighlight);
  // Question 1 was the current question when the message came up, and the key that dismissed it
  // left it so. The right arrow then starts from 1 and finds 2, which is answered but marked.
  EXPECT_EQ(at[18].text_at(1, 12, 20), kMarked + " QUESTION 2 ") << "the right arrow from 1";
  EXPECT_EQ(run.answers().at(1), "B");
}

TEST(Mark, LearningModeArrowsStopThereToo) {
  // A, the right answer of question 1, marked on the tutoring screen; 2 and
  // 3 right too; then the left arrow from 3 goes back to 1.
  const std::string_view key = testtwo::pair_6b().answer_key;
  ExamRun run(testtwo::pair_6b());
  run.learning().h();
  for (int q = 0; q < 3; ++q) {
    // The right letter and a blank bring up the tutoring screen, and that is where M is pressed
    // for question 1.
    run.h().key(std::string(1, key[static_cast<std::size_t>(q)])).key(" ");
    if (q == 0) run.h().key("M");
    // No Enter after the third question, so the left arrow below is sent from its tutoring screen.
    // Question 2 is answered and has no mark, so the arrow must skip it and stop at 1.
    if (q < 2) run.h().key(kEnter);
  }
  run.h().key(rt::key::kLeftKey).key("H");
  run.run();
  const rt::Screen& back = run.h().screens_at_keys().back();
  EXPECT_EQ(back.text_at(1, 12, 20), kMarked + " QUESTION 1 ");
  // Checks the body as well as the title, so a jump that redraws just row 1 would fail.
  EXPECT_EQ(trimmed(back, 7), std::string(15, ' ') + "Lead of question 1");
}

TEST(Mark, WithoutMarksTheMessageIsAsBefore) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key("A").key(rt::key::kLeftKey).key("H");
  run.run();
  EXPECT_EQ(trimmed(run.h().screens_at_keys().back(), 24),
            std::string(15, ' ') + "No more passed questions.  Hit any key to continue ... ...");
}

// ---- Strike out ----

TEST(Strike, DimWithItsMarkAndStillChosen) {
  for (const testtwo::PairData* pair : {&testtwo::pair_6a(), &testtwo::pair_6b()}) {
    const std::string what(pair->code);
    ExamRun run(*pair);
    // In order: strike B, a refused H, answer B, restore B, strike D, another refused H. Lower
    // case x, b and d are mixed in to show that case does not matter to the strike or its letter.
    run.testing().h().key("x").key("b").key("H").key("B").key("X").key("B").key("X").key("d").key("H");
    run.run();
    const auto& at = run.h().screens_at_keys();
    // Nine keys and the two entries before them. Entry 2 is the untouched question, 3 the wait for
    // a letter, 4 the struck choice, 6 the choice once answered, and 10 the end.
    ASSERT_EQ(at.size(), 11u) << what;
    const rt::Screen& before = at[2];
    const rt::Screen& asking = at[3];
    const rt::Screen& struck = at[4];
    // While X waits for its letter, row 25 asks; nothing else changes.
    EXPECT_EQ(trimmed(before, 25), kLegend) << what;
    EXPECT_EQ(trimmed(asking, 25), kStrikePrompt) << what;
    EXPECT_EQ(asking.cell(25, 2).fg, kHighlight) << what;
    EXPECT_EQ(difference(before, asking, 3, 24), "") << what;
    // B struck: readable, dim, "x" before its letter; the legend is back.
    EXPECT_EQ(trimmed(struck, 10), std::string(13, ' ') + "x (B) choice of 1") << what;
    // The text "(B) choice of 1" has 15 characters and starts at column 16, so it ends at column
    // 30. The x at column 14 stays in the normal colour, as the next check shows.
    for (int col = 16; col <= 30; ++col) EXPECT_EQ(struck.cell(10, col).fg, kDim) << what << " " << col;
    EXPECT_EQ(struck.cell(10, 14).fg, kNormal) << what;
    EXPECT_EQ(trimmed(struck, 25), kLegend) << what;
    // Together with the next check this covers rows 3 to 25 except 10, so striking B may touch no
    // other choice.
    EXPECT_EQ(difference(before, struck, 3, 9), "") << what;
    EXPECT_EQ(difference(before, struck, 11, 25), "") << what;
    // Chosen all the same: highlighted, its mark kept.
    const rt::Screen& chosen = at[6];
    EXPECT_EQ(trimmed(chosen, 10), std::string(13, ' ') + "x (B) choice of 1") << what;
    EXPECT_EQ(chosen.cell(10, 16).fg, kHighlight) << what;
    // X B again restores it, still the answer; X D strikes D.
    const rt::Screen& last = at.back();
    EXPECT_EQ(trimmed(last, 10), std::string(15, ' ') + "(B) choice of 1") << what;
    EXPECT_EQ(last.cell(10, 16).fg, kHighlight) << what;
    EXPECT_EQ(trimmed(last, 14), std::string(13, ' ') + "x (D) choice of 1") << what;
    EXPECT_EQ(last.cell(14, 16).fg, kDim) << what;
    EXPECT_EQ(refusals(run), 2) << what << ": the two H";
    // Neither the strike nor the restore may alter the recorded answer.
    EXPECT_EQ(run.answers().at(0), "B") << what;
  }
}

TEST(Strike, AnyOtherKeyCancelsWithTheRefusalTone) {
  struct Case {
    const char* what;
    const testtwo::PairData* pair;
    std::vector<std::string> before;  // from question 1 to the wait
    std::string second;               // the key after X
  };
  // Turns a pair-wide question number into one that counts from the start of the second section,
  // which is the form typed at the keyboard.
  const int restricted = testtwo::pair_6a().restricted_first - testtwo::pair_6a().first_section_last;
  const Case cases[] = {
      {"P", &testtwo::pair_6a(), {}, "P"},
      {"X", &testtwo::pair_6a(), {}, "x"},
      {"M", &testtwo::pair_6a(), {}, "M"},
      {"a digit", &testtwo::pair_6a(), {"B"}, "3"},
      {"Enter", &testtwo::pair_6a(), {"B"}, kEnter},
      {"Esc: no quit dialog", &testtwo::pair_6a(), {}, kEsc},
      {"the up arrow", &testtwo::pair_6b(), {"C"}, rt::key::kUpKey},
      {"F1", &testtwo::pair_6b(), {}, kF1},
      {"E where the question has four choices",
       &testtwo::pair_6a(),
       {"A", rt::key::kUpKey, "y", kEnter, "A", examtest::typed(restricted)},
       "E"},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    run.testing();
    for (const std::string& k : c.before) {
      // A typed number may have several digits and goes in as one key per character. An arrow is a
      // single key though its string may be longer, so it must go through key().
      if (k[0] >= '0' && k[0] <= '9') {
        run.h().keys(k);
      } else {
        run.h().key(k);
      }
    }
    run.h().key("X").key(c.second).key("H");
    run.run();
    const auto& at = run.h().screens_at_keys();
    // The last three entries are the screens at X, at the key after it, and at H. The first and
    // last must match: the second key has to be used up by the cancel, so Enter may not move on
    // and a digit may not begin a question number.
    const rt::Screen& before = at.at(at.size() - 3);
    const rt::Screen& after = at.back();
    EXPECT_EQ(before.text_at(1, 21, 9), "QUESTION ") << c.what;
    EXPECT_EQ(difference(before, after, 1, 1), "") << c.what;
    EXPECT_EQ(difference(before, after, 3, 25), "") << c.what;
    // The cancelling key sounds the tone once. A count of 1 would mean that the key was swallowed
    // silently, or that it did something.
    EXPECT_EQ(refusals(run), 2) << c.what << ": the key after X, and H";
  }
}

TEST(Strike, TriedLettersKeepTheirHighlightBesideAStrike) {
  // Learning Mode: B struck, then tried (wrong); at the retry B keeps both
  // its highlight and its mark; C struck at the retry is dim.
  for (const testtwo::PairData* pair : {&testtwo::pair_6a(), &testtwo::pair_6b()}) {
    const std::string what(pair->code);
    const char key = pair->answer_key[0];
    const std::string wrong = wrong_letter(*pair);
    // Choices stand two rows apart: B on 10, C on 12, D on 14, E on 16.
    const int wrong_row = wrong == "B" ? 10 : 14;
    ExamRun run(*pair);
    // The second strike uses C, or E when C is the key, so it never hits the right answer or the
    // letter already tried.
    run.learning().h().key("X").key(wrong).key(wrong).key(" ").key("y").key("X").key(key == 'C' ? "E" : "C").key("H");
    run.run();
    const auto& at = run.h().screens_at_keys();
    // Entry 7 is the screen at the second X, the first key of the retry. The tried letter's
    // highlight has to win over the dim colour there while the x stays beside it.
    const rt::Screen& retry = at.at(7);
    EXPECT_EQ(retry.text_at(wrong_row, 14, 3), "x (") << what;
    EXPECT_EQ(retry.cell(wrong_row, 16).fg, kHighlight) << what << ": tried";
    const rt::Screen& last = at.back();
    const int struck_row = key == 'C' ? 16 : 12;
    EXPECT_EQ(last.text_at(struck_row, 14, 3), "x (") << what;
    EXPECT_EQ(last.cell(struck_row, 16).fg, kDim) << what;
    EXPECT_EQ(last.cell(wrong_row, 16).fg, kHighlight) << what;
    EXPECT_EQ(last.text_at(wrong_row, 14, 3), "x (") << what;
  }
}

TEST(Strike, PerQuestionAndForTheRun) {
  ExamRun run(testtwo::pair_6a());
  // C is struck on question 1 but A is the answer, so the strike and the record concern different
  // choices. The first H records question 2's screen before it is answered.
  run.testing().h().key("X").key("C").key("A").key(kEnter).key("H").key("B").key("1").key(kEnter).key("H");
  run.run();
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(at.at(6).text_at(1, 21, 11), "QUESTION 2 ");
  // Row 12 is choice C, the one struck on question 1. Two blanks before the bracket mean that no x
  // is drawn.
  EXPECT_EQ(at.at(6).text_at(12, 14, 3), "  (") << "question 2 has no strike";
  EXPECT_EQ(at.at(6).cell(12, 16).fg, kNormal);
  const rt::Screen& back = at.back();
  EXPECT_EQ(back.text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(back.text_at(12, 14, 3), "x (") << "question 1 keeps its strike";
  EXPECT_EQ(back.cell(12, 16).fg, kDim);
  EXPECT_EQ(run.answers().at(0), "A");
  EXPECT_EQ(run.answers().at(1), "B");
}

TEST(Strike, NotOnTheTutoringScreen) {
  ExamRun run(testtwo::pair_6a());
  // B follows X on purpose: if X opened the strike prompt here, B would be taken as its letter.
  run.learning().h().key(right_letter(testtwo::pair_6a())).key(" ").key("X").key("B").key("H");
  run.run();
  const auto& at = run.h().screens_at_keys();
  const rt::Screen& tutoring = at.at(4);
  EXPECT_EQ(tutoring.row_text(16).substr(15, 14), "CORRECT ANSWER");
  EXPECT_EQ(trimmed(tutoring, 25), kTutoringLegend) << "row 25 leaves X out";
  // X is refused; B after it is refused as a letter of the after-answer wait.
  EXPECT_EQ(difference(tutoring, at.back(), 1, 1), "");
  EXPECT_EQ(difference(tutoring, at.back(), 3, 25), "");
  // X, B and H each sound the tone. Had X been accepted, B would have completed the strike and H
  // alone would be left.
  EXPECT_EQ(refusals(run), 3);
}

TEST(Strike, TheTimeRunsOutWhileXWaitsForItsLetter) {
  ExamRun run(testtwo::pair_6b());
  // The section lasts 1800 seconds. X comes ten seconds before the end and its letter 30 seconds
  // after it, so the clock has to be watched inside the wait for the letter too.
  run.testing().h().key_at("C", 5).key_at("X", 1790).key_at("B", 1830);
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 5u);
  EXPECT_EQ(trimmed(at[4], 12), std::string(29, ' ') + "Time is up!") << "B came after the time was up";
  // The time up came at its time, not with the key.
  int beeps = 0;
  for (const rt::Sound& s : run.h().sounds()) {
    if (!s.beep) continue;
    ++beeps;
    // Two clock ticks of slack around 1800. A program that noticed the time only at the next key
    // would beep near 1830 and fail.
    EXPECT_NEAR(s.at, 1800, 2 * rt::kTick);
  }
  EXPECT_EQ(beeps, 2);
  // The unfinished strike and the late B leave the earlier answer alone.
  EXPECT_EQ(run.answers().at(0), "C");
}

// ---- The section overview ----

// The overview's cell of in-section question n: row and first column.
std::pair<int, int> entry(int n) { return {4 + 2 * ((n - 1) % 9), 12 + 13 * ((n - 1) / 9)}; }

TEST(Overview, ListsEveryQuestionOfTheSectionWithItsState) {
  struct Case {
    const testtwo::PairData* pair;
    bool second_section;
    int count;
    // Keyed by pair-wide number, while the screen counts within the section. In the second section
    // of pair_6a, record 47 appears as question 2, because that section starts at 46.
    std::map<int, std::string> records;  // pair-wide
  };
  const Case cases[] = {
      {&testtwo::pair_6a(), false, 45, {{2, "C"}, {3, "P"}, {45, "E"}}},
      {&testtwo::pair_6a(), true, 35, {{47, "D"}, {80, "P"}}},
      {&testtwo::pair_6b(), false, 40, {{40, "A"}}},
      {&testtwo::pair_6b(), true, 25, {{42, "B"}, {65, "P"}}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.pair->code) + (c.second_section ? " second" : " first");
    // The pair-wide number of the section's first question, used below to turn an on-screen number
    // into a key of records.
    const int first = c.second_section ? c.pair->first_section_last + 1 : 1;
    ExamRun run(*c.pair, made_answers(c.pair->question_count, c.records));
    run.testing();
    if (c.second_section) examtest::to_second_section(run.h(), 1);
    // Question 1 marked and answered B, question 2 marked, then the overview
    // from question 2's answer wait.
    run.h().key("M").key("B").key(kEnter).key("M").key("O");
    run.run();
    // The last key opens the overview and no key follows, so it is read from the final screen and
    // not from screens_at_keys.
    const rt::Screen& s = run.h().screen();
    EXPECT_EQ(s.text_at(2, 12, 16), "SECTION OVERVIEW") << what;
    EXPECT_EQ(s.text_at(2, 51, 16), " 30 MINUTES LEFT") << what;
    EXPECT_EQ(s.text_at(1, 25, 4), " Tes") << what;
    EXPECT_EQ(s.cell(1, 25).bg, kHighlight) << what;
    // Runs to 45, the largest section, whatever the count of this one, so that the places after a
    // shorter section's last question are checked to be blank.
    for (int n = 1; n <= 45; ++n) {
      // Nine questions to a column, two rows apart, with columns 13 wide. Question 10 starts the
      // second column at row 4, column 25, and question 45 stands at row 20, column 64.
      const auto [row, col] = entry(n);
      if (n > c.count) {
        EXPECT_EQ(s.text_at(row, col, 8), std::string(8, ' ')) << what << " " << n;
        continue;
      }
      const int q = first + n - 1;
      std::string state = c.records.count(q) ? c.records.at(q) : "-";
      // Question 1 was answered during the run, so its state comes from there and not from the
      // prepared records.
      if (n == 1) state = "B";
      const std::string number = (n < 10 ? " " : "") + std::to_string(n);
      const std::string mark = n <= 2 ? "\x04" : " ";
      const std::string pointer = n == 2 ? "\x10" : " ";
      // Seven characters: the pointer, the number in two places, a blank, the state, a blank and
      // the mark.
      EXPECT_EQ(s.text_at(row, col, 7), pointer + number + " " + state + " " + mark) << what << " " << n;
      // The current question is set apart: in inverse, behind a pointer.
      EXPECT_EQ(s.cell(row, col + 1).bg, n == 2 ? kHighlight : 0) << what << " " << n;
    }
    EXPECT_EQ(trimmed(s, 22),
              std::string(6, ' ') + "A-E your answer  P passed  - not answered  \x04 marked  \x10 this question")
        << what;
    EXPECT_EQ(s.row_text(23), std::string(80, '\xC4')) << what;
    EXPECT_EQ(trimmed(s, 24), " Type a question's number to go to it    [Esc] Back to the question") << what;
    EXPECT_EQ(refusals(run), 0) << what;
  }
}

TEST(Overview, EscPutsTheQuestionBackAsItWas) {
  struct Case {
    const testtwo::PairData* pair;
    bool learning;
    std::vector<std::string> before;
  };
  const Case cases[] = {
      {&testtwo::pair_6a(), false, {}},    {&testtwo::pair_6a(), false, {"B", "X", "C"}},
      {&testtwo::pair_6b(), false, {"M"}}, {&testtwo::pair_6a(), true, {"X", "D"}},
      {&testtwo::pair_6b(), true, {"P"}},  {&testtwo::pair_6b(), true, {right_letter(testtwo::pair_6b()), " "}},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::string(c.pair->code) + " " + mode_name(c.learning) + " " + std::to_string(c.before.size());
    ExamRun run(*c.pair);
    start(run, c.learning);
    // The second argument is the pause in seconds before the key. The pauses add up to well under
    // a minute, which lets the clock text below still read 30 minutes.
    for (const std::string& k : c.before) run.h().key(k, 0.5);
    // Refused on the overview: a letter and the arrows; then Esc, and a key
    // at the question.
    run.h().key("o", 2).key("A", 1).key(rt::key::kLeftKey).key(kEsc, 3).key("H", 0.1);
    run.run();
    const auto& at = run.h().screens_at_keys();
    // The last five entries belong to o, A, the left arrow, Esc and H. The fifth from the end is
    // thus the question just before the overview opens, and the fourth from the end the overview
    // itself.
    const rt::Screen& before = at.at(at.size() - 5);
    const rt::Screen& after = at.back();
    EXPECT_EQ(at.at(at.size() - 4).text_at(2, 12, 16), "SECTION OVERVIEW") << what;
    EXPECT_EQ(before.text_at(1, 21, 9), "QUESTION ") << what;
    EXPECT_EQ(difference(before, after, 1, 1), "") << what;
    EXPECT_EQ(difference(before, after, 3, 25), "") << what;
    // Row 2 left of the bar and its clock texts as they were.
    for (int col = 1; col <= 15; ++col) EXPECT_EQ(before.cell(2, col), after.cell(2, col)) << what;
    if (!c.learning) {
      EXPECT_EQ(after.text_at(2, 51, 16), " 30 MINUTES LEFT") << what;
    }
    EXPECT_EQ(refusals(run), 3) << what << ": A and the arrow on the overview, H at the question";
    // Shows that the run took every key and did not stop early with some unread.
    EXPECT_EQ(run.h().keys_left(), 0u) << what;
  }
}

TEST(Overview, ANumberGoesThereAsATypedNumberDoes) {
  struct Case {
    const char* what;
    bool learning;
    std::vector<std::string> before;  // from question 1 to the wait
    std::vector<std::string> number;  // the keys typed on the overview
    std::string lands;                // "QUESTION n "
    std::string first;                // question 1's record afterwards
  };
  // Two digits act at once, while a single digit waits for Enter. From question 1, both 99, beyond
  // the section's 45 questions, and 0 lead to question 2, and leaving by number at the answer wait
  // records nothing.
  const Case cases[] = {
      {"after answering, two digits", false, {"B"}, {"1", "2"}, "QUESTION 12 ", "B"},
      {"after answering, one digit and Enter", false, {"B"}, {"5", kEnter}, "QUESTION 5 ", "B"},
      {"at the answer wait: the question left unanswered", false, {}, {"7", kEnter}, "QUESTION 7 ", "-"},
      {"out of range: the next question", false, {"C"}, {"9", "9"}, "QUESTION 2 ", "C"},
      {"0: the next question", false, {}, {"0", kEnter}, "QUESTION 2 ", "-"},
      {"learning, at the answer wait", true, {}, {"3", "0"}, "QUESTION 30 ", "-"},
      {"learning, after a pass", true, {"P"}, {"4", kEnter}, "QUESTION 4 ", "P"},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    start(run, c.learning);
    for (const std::string& k : c.before) run.h().key(k);
    run.h().key("O");
    const std::size_t o = c.before.size() + 2;  // the screen at O
    for (const std::string& k : c.number) run.h().key(k);
    run.h().key("H");
    run.run();
    const auto& at = run.h().screens_at_keys();
    ASSERT_GT(at.size(), o + 2) << c.what;
    // The first digit shows where the after-answer wait shows it.
    EXPECT_EQ(at[o + 1].text_at(2, 12, 16), "SECTION OVERVIEW") << c.what;
    // Entry o + 1 is the screen at the first digit and o + 2 the one after it, when the digit is
    // echoed in inverse at row 24, column 77, and the second key is still awaited.
    EXPECT_EQ(at[o + 2].text_at(24, 77, 1), c.number[0]) << c.what;
    EXPECT_EQ(at[o + 2].cell(24, 77).bg, kHighlight) << c.what;
    EXPECT_EQ(at.back().text_at(1, 21, static_cast<int>(c.lands.size())), c.lands) << c.what;
    EXPECT_EQ(run.answers().at(0), c.first) << c.what;
    EXPECT_EQ(refusals(run), 1) << c.what << ": only the H";
  }
  // The same keys typed at the after-answer wait land on the same question.
  ExamRun run(testtwo::pair_6a());
  // The reference for the first case above: the same 1 and 2 without the overview in between.
  run.testing().h().key("B").key("1").key("2").key("H");
  run.run();
  EXPECT_EQ(run.h().screens_at_keys().back().text_at(1, 21, 12), "QUESTION 12 ");
}

TEST(Overview, TheSectionClockRunsOnAndTimeUpEndsTheSection) {
  ExamRun run(testtwo::pair_6a());
  // The two A keys are refused on the overview and serve to record its screen at 130 and 1700
  // seconds. The x arrives after the end, with the time-up screen already showing.
  run.testing().h().key_at("B", 5).key_at("O", 10).key_at("A", 130).key_at("A", 1700).key_at("x", 1830);
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 7u);
  EXPECT_EQ(at[4].text_at(2, 12, 16), "SECTION OVERVIEW");
  // Minutes are rounded up: at 130 seconds 1670 remain, or 27.8 minutes, shown as 28. At 1700
  // seconds 100 remain, shown as 2, with the digit at the left of its two places.
  EXPECT_EQ(at[4].text_at(2, 51, 16), " 28 MINUTES LEFT") << "the minutes run on";
  EXPECT_EQ(at[5].text_at(2, 51, 16), " 2  MINUTES LEFT");
  const rt::Screen& up = at[6];
  EXPECT_EQ(trimmed(up, 12), std::string(29, ' ') + "Time is up!");
  int beeps = 0;
  for (const rt::Sound& s : run.h().sounds()) {
    if (!s.beep) continue;
    ++beeps;
    EXPECT_NEAR(s.at, 1800, 2 * rt::kTick);
  }
  EXPECT_EQ(beeps, 2);
  // The letter A typed on the overview must not replace the answer B.
  EXPECT_EQ(run.answers().at(0), "B");
}

TEST(Overview, LearningModeHasNoClockThere) {
  ExamRun run(testtwo::pair_6a());
  // Esc comes at 2500 seconds, well past the 1800 that would end a section in Testing Mode, and
  // the question still returns.
  run.learning().h().key_at("O", 5).key_at(kEsc, 2500).key_at("H", 2501);
  run.run();
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(at.at(3).text_at(2, 51, 16), std::string(16, ' '));
  EXPECT_EQ(at.back().text_at(1, 21, 11), "QUESTION 1 ");
}

TEST(Overview, TheArrowsCatchUpAfterIt) {
  // Question 1: 25 seconds, about a column a second. O at 5 s, Esc at 20 s.
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key(" ").key("O", 5).key(kEsc, 15).key("H", 1);
  run.run();
  const rt::Screen& s = run.h().screens_at_keys().back();
  // Esc falls at 20 seconds and H at 21. The bar spans columns 16 to 40 and fills from the right,
  // so 21 columns, 20 to 40, must hold arrows and four are left. Had the bar stood still during
  // the overview, only about six would be filled.
  for (int col = 20; col <= 40; ++col) EXPECT_EQ(s.cell(2, col).ch, 0xAE) << col;
  for (int col = 16; col < 20; ++col) EXPECT_EQ(s.cell(2, col).ch, 0xCD) << col;
}

// ---- Row 25 and the page of all keys ----

TEST(Legend, RowTwentyFiveNamesTheKeysOfEachWait) {
  struct Case {
    const char* what;
    bool learning;
    std::vector<std::string> keys;
    std::string legend;
  };
  const std::string right = right_letter(testtwo::pair_6a());
  const Case cases[] = {
      {"testing, answer wait", false, {}, kLegend},
      {"testing, after-answer wait", false, {"B"}, kLegend},
      {"learning, answer wait", true, {}, kLegend},
      {"learning, after a pass", true, {"P"}, kLegend},
      {"learning, tutoring screen", true, {right, " "}, kTutoringLegend},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    start(run, c.learning);
    for (const std::string& k : c.keys) run.h().key(k);
    run.h().key("H");
    run.run();
    const rt::Screen& s = run.h().screens_at_keys().back();
    EXPECT_EQ(trimmed(s, 25), c.legend) << c.what;
    // Keeps the legend out of column 80.
    EXPECT_LE(c.legend.size(), 79u) << c.what;
    // Starts at column 2 because each legend begins with a blank.
    for (int col = 2; col <= static_cast<int>(c.legend.size()); ++col)
      EXPECT_EQ(s.cell(25, col).fg, kHighlight) << c.what << " " << col;
  }
}

TEST(KeysPage, FOneOnADirectionsPageListsEveryKey) {
  for (bool learning : {false, true}) {
    ExamRun run(testtwo::pair_6a());
    // Two pages with different first lines, so that going up from the page of keys can be seen to
    // reach the last page and not the first.
    run.set_directions(9, "2\r\npage one\r\n" + testutil::lines(8, "") + "page two\r\n" + testutil::lines(8, ""));
    start(run, learning).h().key(" ").key(" ").key("B");
    // Learning Mode needs a blank and an n after the letter before it reaches the wait where F1 is
    // tried; Testing Mode is there at once.
    if (learning) run.h().key(" ").key("n");
    // F1: page 1; F1: the keys; up: page 2, the last; up: page 1; R: the
    // keys; Enter: the question as it was.
    run.h().key(kF1).key(kF1).key(rt::key::kUpKey).key(rt::key::kUpKey).key("r").key(kEnter).key("H");
    run.run();
    const std::string what = mode_name(learning);
    const auto& at = run.h().screens_at_keys();
    // Seven keys follow the question: F1, F1, up, up, r, Enter and H. The screen at the first F1
    // is the question itself, and each later offset is the result of one more key. Counting from
    // the end keeps this right in both modes, whose opening keys differ in number.
    const std::size_t f1 = at.size() - 7;
    const rt::Screen& question = at[f1];
    EXPECT_EQ(question.text_at(1, 21, 11), "QUESTION 1 ") << what;
    EXPECT_EQ(trimmed(at[f1 + 1], 4), std::string(15, ' ') + "page one") << what;
    const rt::Screen& keys = at[f1 + 2];
    EXPECT_EQ(keys.text_at(3, 16, 31), "THE KEYS OF THE QUESTION SCREEN") << what;
    EXPECT_EQ(keys.cell(3, 16).fg, kHighlight) << what;
    EXPECT_EQ(trimmed(keys, 5), std::string(15, ' ') + "A-E          Answer; in Testing Mode another letter changes it")
        << what;
    EXPECT_EQ(trimmed(keys, 7), std::string(15, ' ') + "M            Mark the question for review, or unmark it")
        << what;
    EXPECT_EQ(trimmed(keys, 8), std::string(15, ' ') + "X, then A-E  Strike out that choice, or restore it") << what;
    EXPECT_EQ(trimmed(keys, 9), std::string(15, ' ') + "O            The section's overview: a number there goes to it")
        << what;
    EXPECT_EQ(trimmed(keys, 10),
              std::string(15, ' ') + "T            Testing Mode: hide or show the minutes and time bar")
        << what;
    EXPECT_EQ(trimmed(keys, 14), std::string(15, ' ') + "After answering:") << what;
    for (int r = 3; r <= 22; ++r) EXPECT_LE(trimmed(keys, r).size(), 79u) << what << " row " << r;
    EXPECT_EQ(trimmed(keys, 24), std::string(15, ' ') + "Hit any key to continue ... ...") << what;
    // The page of keys offers the way back but not F1, which the directions pages name on their
    // own row 25.
    EXPECT_EQ(trimmed(keys, 25), " [\x18] Previous page") << what;
    EXPECT_EQ(trimmed(at[f1 + 3], 4), std::string(15, ' ') + "page two") << what << ": up, the last page";
    EXPECT_EQ(trimmed(at[f1 + 3], 25), " [\x18] Previous page  [F1] All keys") << what;
    EXPECT_EQ(trimmed(at[f1 + 4], 4), std::string(15, ' ') + "page one") << what;
    EXPECT_EQ(at[f1 + 5].text_at(3, 16, 8), "THE KEYS") << what << ": R does as F1";
    // Back: every cell as it was, but for the clock row.
    const rt::Screen& after = at.back();
    // Row 2 is skipped, as the clock may have moved while the pages were open.
    EXPECT_EQ(difference(question, after, 1, 1), "") << what;
    EXPECT_EQ(difference(question, after, 3, 25), "") << what;
    EXPECT_EQ(refusals(run), 1) << what << ": only the H";
  }
}

}  // namespace
