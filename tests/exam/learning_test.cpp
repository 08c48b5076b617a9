// Learning Mode: the feedback, the tutoring screen of each outcome, the
// retry, the five chances, the tried letters and what the answer file gets.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::OpenLog;
using examtest::trimmed;
using examtest::typed;
using Kind = rt::Outcome::Kind;

// Columns count from 1 and this text starts at column 16, so a row read whole by trimmed() begins
// with 15 blanks.
const std::string kIndent(15, ' ');

// Keys from the mode screen's B to the given pair-wide question, passing
// the questions on the way.
void to_question(ExamRun& run, int q) {
  // q counts across both sections, while a typed number counts within its section. With a first
  // section of 40 questions, q = 65 means crossing over and then typing 2 and 5. Question 1, and
  // the second section's first question when it is on the way, are passed with P; the target
  // itself stays unanswered.
  rt::Headless& h = run.h();
  const int first_last = run.pair().first_section_last;
  if (q <= first_last) {
    if (q > 1) {
      h.key("P");
      // One key per character: 45 goes in as 4 and 5, while 7 needs an Enter after it.
      for (char c : typed(q)) h.key(std::string(1, c));
    }
    return;
  }
  h.key("P").key(rt::key::kUpKey).key("y").key(kEnter);
  // The crossing already ends on the second section's question 1, so first_last + 1 needs no typed
  // number.
  if (q > first_last + 1) {
    h.key("P");
    for (char c : typed(q - first_last)) h.key(std::string(1, c));
  }
}

struct Panels {
  std::string row9;   // the label at row 9, trimmed; "" for none
  std::string row16;  // the label at row 16, trimmed; "" for none
  bool retry;         // the retry prompt, else the navigation legend
};

// Each case ends with an H, a key that is refused where it lands. It is there because
// screens_at_keys() keeps the screen that was showing as each key was taken, so its last entry is
// the tutoring screen under test.
TEST(Tutoring, OutcomeOfEachAnswer) {
  struct Case {
    const char* what;
    const testtwo::PairData* pair;
    int question;
    std::vector<std::string> letters;  // each but the last followed by its retry
    Panels panels;
  };
  // The leading blank joins the one after the letter, giving the two blanks of "CORRECT ANSWER  C
  // SOLUTION & STRATEGY:".
  const std::string sol = " SOLUTION & STRATEGY:";
  // The four-wrong and five-wrong cases bracket the limit: after B, C, D, B a retry is still
  // offered, after B, C, D, E, E the answer is given instead. Repeating a letter uses up a chance
  // too. Second section cases have no explanation of the wrong letter, so their row 9 stays empty
  // until the solution is shown.
  const Case cases[] = {
      {"6A verbal, right", &testtwo::pair_6a(), 1, {"A"}, {"", "CORRECT ANSWER  A :", false}},
      {"6A verbal, wrong", &testtwo::pair_6a(), 1, {"B"}, {"EXPLANATION OF INCORRECT ANSWER  B :", "HINT:", true}},
      {"6A verbal, wrong four times",
       &testtwo::pair_6a(),
       1,
       {"B", "C", "D", "B"},
       {"EXPLANATION OF INCORRECT ANSWER  B :", "HINT:", true}},
      {"6A verbal, wrong five times",
       &testtwo::pair_6a(),
       1,
       {"B", "C", "D", "E", "E"},
       {"EXPLANATION OF INCORRECT ANSWER  E :", "CORRECT ANSWER  A :", false}},
      {"6A verbal, right at the third try",
       &testtwo::pair_6a(),
       1,
       {"B", "C", "A"},
       {"", "CORRECT ANSWER  A :", false}},
      {"6A verbal, last question",
       &testtwo::pair_6a(),
       45,
       {"A"},
       {"EXPLANATION OF INCORRECT ANSWER  A :", "HINT:", true}},
      {"6A math, right", &testtwo::pair_6a(), 46, {"C"}, {"CORRECT ANSWER  C " + sol, "", false}},
      {"6A math, wrong", &testtwo::pair_6a(), 46, {"A"}, {"", "HINT:", true}},
      {"6A math, wrong five times",
       &testtwo::pair_6a(),
       46,
       {"A", "B", "D", "E", "A"},
       {"CORRECT ANSWER  C " + sol, "", false}},
      {"6B verbal 40, wrong", &testtwo::pair_6b(), 40, {"A"}, {"EXPLANATION OF INCORRECT ANSWER  A :", "HINT:", true}},
      {"6B verbal 40, right", &testtwo::pair_6b(), 40, {"D"}, {"", "CORRECT ANSWER  D :", false}},
      {"6B math 41, wrong", &testtwo::pair_6b(), 41, {"A"}, {"", "HINT:", true}},
      {"6B math 41, right", &testtwo::pair_6b(), 41, {"B"}, {"CORRECT ANSWER  B " + sol, "", false}},
      {"6B math 65, E accepted and wrong", &testtwo::pair_6b(), 65, {"E"}, {"", "HINT:", true}},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    run.learning();
    to_question(run, c.question);
    // The blank leaves the feedback prompt. Y is sent only between letters, so the last letter's
    // outcome is left on the screen.
    for (std::size_t i = 0; i < c.letters.size(); ++i) {
      run.h().key(c.letters[i]).key(" ");
      if (i + 1 < c.letters.size()) run.h().key("Y");
    }
    run.h().key("H");
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.what;
    const auto& at = run.h().screens_at_keys();
    // The last two keys are the blank and the H, so the entry before the last is the feedback as
    // it stood when the blank was taken.
    const rt::Screen& feedback = at.at(at.size() - 2);
    const std::string x = c.letters.back();
    // The key string is indexed from 0 by the pair-wide question number, not the number within the
    // section.
    const bool right = x[0] == c.pair->answer_key[c.question - 1];
    EXPECT_EQ(feedback.text_at(22, 16, right ? 12 : 10), "(" + x + (right ? ") Correct!" : ") Wrong.")) << c.what;
    EXPECT_EQ(feedback.cell(22, 16).fg, 11) << c.what;
    EXPECT_EQ(trimmed(feedback, 24), kIndent + "Hit any key to continue ... ...") << c.what;
    const rt::Screen& s = at.back();
    // The title shows the number within the section while the made lead line carries the pair-wide
    // one: question 46 of 6A must show "QUESTION 1 " above "Lead of question 46". The closing
    // blank keeps 1 from matching 10.
    const std::string title =
        "QUESTION " +
        std::to_string(c.question - (c.question > c.pair->first_section_last ? c.pair->first_section_last : 0)) + " ";
    EXPECT_EQ(s.text_at(1, 21, static_cast<int>(title.size())), title) << c.what;
    EXPECT_EQ(s.text_at(1, 55, 9), " Test Two") << c.what;
    EXPECT_EQ(trimmed(s, 7), kIndent + "Lead of question " + std::to_string(c.question)) << c.what;
    EXPECT_EQ(trimmed(s, 9), c.panels.row9.empty() ? "" : kIndent + c.panels.row9) << c.what;
    if (c.panels.row16.empty()) {
      EXPECT_EQ(trimmed(s, 16), "") << c.what;
    } else {
      EXPECT_EQ(s.text_at(16, 16, static_cast<int>(c.panels.row16.size())), c.panels.row16) << c.what;
    }
    if (c.panels.retry) {
      EXPECT_EQ(trimmed(s, 24), kIndent + "Try this question again [Y/N]?  N") << c.what;
    } else {
      EXPECT_EQ(s.text_at(24, 2, 16), "[\x1B] Last passed ") << c.what;
    }
    // No time bar on the tutoring screen.
    EXPECT_EQ(s.text_at(2, 16, 25), std::string(25, ' ')) << c.what;
  }
}

// No H at the end here: its refusal would add a second sound and break the count of one.
TEST(Tutoring, FeedbackSounds) {
  for (const std::string letter : {"A", "B"}) {
    ExamRun run(testtwo::pair_6a());
    run.learning().h().key(letter).key(" ");
    run.run();
    ASSERT_EQ(run.h().sounds().size(), 1u);
    const rt::Sound& s = run.h().sounds()[0];
    if (letter == "A") {
      EXPECT_TRUE(s.beep);
    } else {
      EXPECT_EQ(s.hz, 50);
      EXPECT_EQ(s.ticks, 6);
    }
  }
}

TEST(Tutoring, PanelTextsAndColours) {
  ExamRun run(testtwo::pair_6a());
  run.set_line(1, 9, "(B) " + std::string(246, 'b'));  // 250 characters
  // The change from h to i falls after five full rows, which proves that row 22 shows the sixth
  // piece and that the ten characters after it are cut.
  run.set_line(1, 7, std::string(200, 'h') + std::string(50, 'i'));
  run.learning().h().key("B").key(" ").key("H");
  run.run();
  const rt::Screen& s = run.h().screens_at_keys().back();
  // The label box: black on light cyan around the letter.
  EXPECT_EQ(s.text_at(9, 16, 36), "EXPLANATION OF INCORRECT ANSWER  B :");
  EXPECT_EQ(s.cell(9, 16).fg, 6);
  // The label starts at column 16 and its letter is the 34th character, so it stands at column 49.
  // The box takes one blank on each side, columns 48 to 50, and the colon at 51 is outside it.
  EXPECT_EQ(s.cell(9, 48).bg, 11);
  EXPECT_EQ(s.cell(9, 49).fg, 0);
  EXPECT_EQ(s.cell(9, 50).bg, 11);
  EXPECT_EQ(s.cell(9, 51).bg, 0);
  // The explanation of B in the highlight, its first 240 characters.
  EXPECT_EQ(trimmed(s, 10), kIndent + "(B) " + std::string(36, 'b'));
  for (int r = 11; r <= 15; ++r) EXPECT_EQ(trimmed(s, r), kIndent + std::string(40, 'b')) << r;
  EXPECT_EQ(s.cell(10, 16).fg, 11);
  EXPECT_EQ(s.cell(15, 16).fg, 11);
  EXPECT_EQ(trimmed(s, 16), kIndent + "HINT:");
  EXPECT_EQ(s.cell(16, 16).fg, 6);
  for (int r = 17; r <= 21; ++r) EXPECT_EQ(trimmed(s, r), kIndent + std::string(40, 'h')) << r;
  EXPECT_EQ(trimmed(s, 22), kIndent + std::string(40, 'i'));
  EXPECT_EQ(s.cell(22, 16).fg, 11);
  // The lead line on rows 3-7; the choices are not shown.
  EXPECT_EQ(trimmed(s, 7), kIndent + "Lead of question 1");
  EXPECT_EQ(s.cell(7, 16).fg, 11);
}

TEST(Tutoring, CorrectAnswerPanels) {
  // First section: the explanation of the key letter under row 16.
  {
    ExamRun run(testtwo::pair_6a());
    run.learning().h().key("A").key(" ").key("H");
    run.run();
    const rt::Screen& s = run.h().screens_at_keys().back();
    EXPECT_EQ(s.row_text(16).substr(15, 19), "CORRECT ANSWER  A :");
    // The letter is the 17th character of this shorter label, at column 32, so the box covers 31
    // to 33 and ends before the colon at 34.
    EXPECT_EQ(s.cell(16, 31).bg, 11);
    EXPECT_EQ(s.cell(16, 34).bg, 0);
    EXPECT_EQ(trimmed(s, 17), kIndent + "(A) why, for 1");
    EXPECT_EQ(s.cell(17, 16).fg, 11);
    EXPECT_EQ(trimmed(s, 9), "");
  }
  // Second section: two solution parts; the second starts on the last row
  // of the first and clears it.
  {
    ExamRun run(testtwo::pair_6a());
    // Five rows of 1 fill rows 10 to 14 and the row of 6 would be row 15, where the second part
    // begins. Different digits make any leftover of the sixth piece visible.
    const std::string part1 = std::string(200, '1') + std::string(40, '6');
    run.set_line(46, 8, part1);
    run.set_line(46, 9, "Then the second part");
    run.learning();
    to_question(run, 46);
    run.h().key("C").key(" ").key("H");
    run.run();
    const rt::Screen& s = run.h().screens_at_keys().back();
    EXPECT_EQ(s.text_at(9, 16, 39), "CORRECT ANSWER  C  SOLUTION & STRATEGY:");
    EXPECT_EQ(s.cell(9, 32).fg, 0);
    EXPECT_EQ(s.cell(9, 32).bg, 11);
    EXPECT_EQ(s.cell(9, 34).bg, 0);
    for (int r = 10; r <= 14; ++r) EXPECT_EQ(trimmed(s, r), kIndent + std::string(40, '1')) << r;
    EXPECT_EQ(trimmed(s, 15), kIndent + "Then the second part") << "the sixth piece does not stay";
    EXPECT_EQ(s.cell(15, 16).fg, 11);
    for (int r = 16; r <= 22; ++r) EXPECT_EQ(trimmed(s, r), "") << r;
  }
}

TEST(Tutoring, BadTutoringLines) {
  // Explanations without markers, empty, and a long hint: the screens show
  // empty or cut rows.
  ExamRun run(testtwo::pair_6a());
  run.set_line(1, 9, "");
  run.set_line(1, 10, std::string(3000, 'c'));
  run.set_line(1, 7, "no marker at all");
  run.learning().h().key("B").key(" ").key("Y").key("C").key(" ").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  // Keys 0 and 1 choose the mode, 2 is B, 3 the blank and 4 the Y, so entry 4 is the tutoring
  // screen of B, before the retry.
  const rt::Screen& first = at.at(4);
  for (int r = 10; r <= 15; ++r) EXPECT_EQ(trimmed(first, r), "") << r;
  EXPECT_EQ(trimmed(first, 17), kIndent + "no marker at all");
  const rt::Screen& second = at.back();
  for (int r = 10; r <= 15; ++r) EXPECT_EQ(trimmed(second, r), kIndent + std::string(40, 'c')) << r;
  // The 3000 characters stop at row 15 and do not run into the hint label.
  EXPECT_EQ(trimmed(second, 16), kIndent + "HINT:");
}

// N and Enter both decline, and a declined Esc must bring the prompt back so that it can still be
// answered.
TEST(Retry, PromptKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // at the retry prompt
    bool again;                     // the question again, else the legend
    int refusals;
  };
  const Case cases[] = {
      {"Y", {"Y"}, true, 0},
      {"y", {"y"}, true, 0},
      {"N", {"N"}, false, 0},
      {"Enter", {kEnter}, false, 0},
      {"x refused, then n", {"x", "n"}, false, 1},
      {"Esc declined, then Y", {kEsc, "n", "Y"}, true, 0},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    run.learning().h().key("B").key(" ");
    for (const auto& k : c.keys) run.h().key(k);
    run.h().key("H");
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.what;
    const auto& at = run.h().screens_at_keys();
    // The screen at the last listed key, before the H. In the Esc case it is the prompt as
    // restored after the quit dialog was declined.
    const rt::Screen& last_prompt = at.at(at.size() - 2);
    EXPECT_EQ(trimmed(last_prompt, 24), kIndent + "Try this question again [Y/N]?  N") << c.what;
    EXPECT_EQ(last_prompt.text_at(23, 1, 80), std::string(80, '\xC4')) << c.what;
    // The default N is the 33rd character of the prompt, at column 48, so column 47 is the left
    // edge of its box.
    EXPECT_EQ(last_prompt.cell(24, 47).bg, 11) << c.what;
    const rt::Screen& s = at.back();
    if (c.again) {
      EXPECT_EQ(trimmed(s, 8), kIndent + "(A) choice of 1") << c.what;
      EXPECT_EQ(s.cell(10, 16).fg, 11) << c.what << ": B tried";
      EXPECT_EQ(s.cell(2, 16).ch, 0xCD) << c.what << ": a fresh time bar";
      EXPECT_EQ(trimmed(s, 24), "") << c.what;
    } else {
      EXPECT_EQ(s.text_at(24, 2, 16), "[\x1B] Last passed ") << c.what;
      EXPECT_EQ(trimmed(s, 16), kIndent + "HINT:") << c.what << ": still the tutoring screen";
    }
    // Only the 200 Hz refusals are counted; the wrong answer's own 50 Hz sound must stay out of
    // the sum.
    int refusals = 0;
    for (const rt::Sound& snd : run.h().sounds()) refusals += snd.hz == 200;
    EXPECT_EQ(refusals, c.refusals + 1) << c.what << " (and the H)";
  }
}

TEST(Retry, ReadsNoFileAndShowsNoDirections) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(9, "1\r\n" + testutil::lines(9, "antonyms"));
  // Started after the fixture has written its files, so that only the opens made by the run are
  // logged. Each file must appear once, in loading order, although the question is shown three
  // times.
  OpenLog log(run.path(""));
  run.learning().h().key(" ").key("B").key(" ").key("Y").key("C").key(" ").key("Y").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  EXPECT_EQ(log.opened(), (std::vector<std::string>{"T6A", "MESS6A9", "SAT6A0"}));
  EXPECT_EQ(run.h().screen().text_at(1, 21, 11), "QUESTION 1 ");
}

TEST(TriedLetters, StayHighlightedForTheRun) {
  // B and D wrong, retried; then P at question 2, and back to question 1
  // for a new visit: every tried letter stays highlighted.
  ExamRun run(testtwo::pair_6a());
  // The H keys are probes that mark the screens to check. Counting the two mode keys, they are
  // keys 5, 9 and 15. The P at key 10 passes question 1 on its third try, Enter goes to question
  // 2, and P, 1 and Enter lead back.
  run.learning()
      .h()
      .key("B")
      .key(" ")
      .key("Y")
      .key("H")
      .key("D")
      .key(" ")
      .key("Y")
      .key("H")
      .key("P")
      .key(kEnter)
      .key("P")
      .key("1")
      .key(kEnter)
      .key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  struct Check {
    std::size_t at;
    std::vector<int> lit;  // rows at column 16 in the highlight among 8-18
  };
  const Check checks[] = {
      {5, {10}},           // after the retry of B
      {9, {10, 14}},       // after the retry of D
      {15, {10, 14, 18}},  // a new visit: B, D and P (tried at the third try)
  };
  for (const Check& c : checks) {
    const rt::Screen& s = at.at(c.at);
    EXPECT_EQ(s.text_at(1, 21, 11), "QUESTION 1 ") << c.at;
    // Choices A to E stand on rows 8 to 16 and P on row 18, every second row. Testing the unlit
    // rows as well catches a mark that should not be there.
    for (int row : {8, 10, 12, 14, 16, 18}) {
      const bool lit = std::find(c.lit.begin(), c.lit.end(), row) != c.lit.end();
      EXPECT_EQ(s.cell(row, 16).fg, lit ? 11 : 6) << c.at << " row " << row;
    }
  }
}

TEST(TriedLetters, ATriedLetterLoadedFromTheFileIsMarked) {
  // The stored answer C from the file becomes a tried letter when a new
  // letter replaces it. (A file of no known mode holds timed answers: Y lets
  // Learning Mode replace them.)
  ExamRun run(testtwo::pair_6a(), examtest::made_answers(80, {{1, "C"}}));
  run.h().keys("ab").key("y").key("B").key(" ").key("Y").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screens_at_keys().back();
  // B was typed in this run and C came only from the file; both are lit, while the untouched A is
  // plain.
  EXPECT_EQ(s.cell(10, 16).fg, 11);
  EXPECT_EQ(s.cell(12, 16).fg, 11);
  EXPECT_EQ(s.cell(8, 16).fg, 6);
}

// D replaces B at question 1, then question 2 is answered and question 1 visited again. Only the
// current answer D is lit; in Learning Mode the replaced B would be lit too.
TEST(TriedLetters, NeverShownInTestingMode) {
  ExamRun run(testtwo::pair_6a());
  run.testing().h().key("B").key("D").key(kEnter).key("A").keys("1").key(kEnter).key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screens_at_keys().back();
  EXPECT_EQ(s.cell(10, 16).fg, 6);
  EXPECT_EQ(s.cell(14, 16).fg, 11);
}

// The file keeps the first entry of the latest visit: retries within a visit do not change it, but
// a new visit overwrites it. B, then A on the retry, leaves B; coming back later and typing C
// leaves C.
TEST(LearningAnswers, WhatTheAnswerFileReceives) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // from question 1
    std::string line1;
  };
  const Case cases[] = {
      {"wrong, then right", {"B", " ", "Y", "A", " "}, "B"},
      {"right at once", {"A", " "}, "A"},
      {"P first", {"P"}, "P"},
      {"P, then a letter refused at the legend", {"P", "A"}, "P"},
      {"five wrong", {"E", " ", "Y", "D", " ", "Y", "C", " ", "Y", "B", " ", "Y", "E", " "}, "E"},
      {"a second visit: its first letter", {"B", " ", "Y", "A", " ", kEnter, "P", "1", kEnter, "C", " ", "N"}, "C"},
      {"a second visit with P", {"B", " ", kEnter, kEnter, "P", "1", kEnter, "P"}, "P"},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    run.learning();
    for (const auto& k : c.keys) run.h().key(k);
    // Quitting through the dialog ends the run with the start of HUB6, after which the file is
    // read back.
    run.h().key(kEsc).key("y");
    EXPECT_EQ(run.run().started, "HUB6") << c.what;
    const auto answers = run.answers();
    EXPECT_EQ(answers.at(0), c.line1) << c.what;
    EXPECT_EQ(answers.size(), 80u);
  }
}

// A pass gives no feedback line on row 22 and no continue prompt, so the H directly after P
// already meets the legend.
TEST(LearningMode, PassGoesStraightToTheLegend) {
  ExamRun run(testtwo::pair_6a());
  run.learning().h().key("P").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& s = run.h().screens_at_keys().back();
  EXPECT_EQ(trimmed(s, 22), "");
  EXPECT_EQ(s.text_at(24, 2, 16), "[\x1B] Last passed ");
  EXPECT_EQ(s.cell(18, 16).fg, 11);
  EXPECT_TRUE(run.h().sounds().size() == 1u && run.h().sounds()[0].hz == 200) << "only the refused H";
}

TEST(LearningMode, NoMinutesAndNoTimeUp) {
  ExamRun run(testtwo::pair_6a());
  run.learning().h().key_at("H", 1.0).key_at("H", 2000.0);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  // Entries 0 and 1 belong to the mode keys, so 2 and 3 are the two timed H keys. Even at time
  // 2000 the question must still be up, with no minutes on row 2; only the bar has moved on.
  for (std::size_t i : {2u, 3u}) {
    const rt::Screen& s = run.h().screens_at_keys().at(i);
    EXPECT_EQ(s.text_at(1, 21, 11), "QUESTION 1 ") << i;
    EXPECT_EQ(s.text_at(2, 51, 16), std::string(16, ' ')) << i;
  }
  EXPECT_EQ(run.h().screens_at_keys().at(3).cell(2, 16).ch, 0xAE) << "the bar full of arrows";
}

// Esc does not count as "any key" here: it opens the quit dialog, and declining returns to the
// continue prompt (entry 5). Only the blank then moves on to the retry prompt (entry 6).
TEST(LearningMode, EscAtTheContinuePromptDeclined) {
  ExamRun run(testtwo::pair_6a());
  run.learning().h().key("B").key(kEsc).key("n").key(" ").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(trimmed(at.at(5), 24), kIndent + "Hit any key to continue ... ...");
  EXPECT_EQ(trimmed(at.at(6), 24), kIndent + "Try this question again [Y/N]?  N");
}

}  // namespace
