// The after-answer wait: its legend, moving on, passed questions, typed
// numbers, leaving a section, the second section and the end of the run.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::trimmed;
using examtest::typed;
using Kind = rt::Outcome::Kind;

// The legend is 74 characters long and starts at column 2, so it fills columns 2 to 75 and the
// next question's number begins at column 76. The control bytes are code page 437 glyphs: left,
// right and up arrows, and three that draw the Enter key.
const std::string kLegend = std::string("[") + "\x1B" + "] Last passed  [" + "\x1A" + "] Next passed  [" + "\x18" +
                            "] End of section  [" + "\x11\xC4\xD9" + "] Next question:";

// Builds the text of an answer file: n lines ending in CR LF, where line i is the record of
// question i. The exceptions come by value because operator[] on a map needs a non-const one.
std::string all_but(int n, const std::string& value, std::map<int, std::string> except) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += (except.count(i) ? except[i] : value) + "\r\n";
  return out;
}

TEST(Legend, LayoutAndNextNumber) {
  struct Case {
    const testtwo::PairData* pair;
    int question;  // in the first section
    // The number with its surrounding blanks, since the highlight covers them too. After the last
    // question of the section, 45 in 6A and 40 in 6B, it goes back to 1.
    std::string next;
  };
  const Case cases[] = {{&testtwo::pair_6a(), 1, " 2 "},
                        {&testtwo::pair_6a(), 44, " 45 "},
                        {&testtwo::pair_6a(), 45, " 1 "},
                        {&testtwo::pair_6b(), 40, " 1 "}};
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    // A number can only be typed at the wait after an answer, so question 1 is answered first,
    // even when another question is the one under test.
    run.testing().h().key("A");
    if (c.question > 1) {
      for (char ch : typed(c.question)) run.h().key(std::string(1, ch));
      run.h().key("A");
    }
    ASSERT_EQ(run.run().kind, Kind::kIdle);
    const rt::Screen& s = run.h().screen();
    EXPECT_EQ(s.text_at(23, 1, 80), std::string(80, '\xC4'));
    EXPECT_EQ(s.text_at(24, 2, 74), kLegend);
    EXPECT_EQ(s.cell(24, 2).fg, 11);
    EXPECT_EQ(s.cell(24, 75).fg, 11);
    EXPECT_EQ(s.text_at(24, 76, static_cast<int>(c.next.size())), c.next) << c.question;
    // The number is in reverse, black on the legend's own color. Column 76 is the blank before the
    // digit, so this also checks where the highlight starts.
    EXPECT_EQ(s.cell(24, 76).fg, 0);
    EXPECT_EQ(s.cell(24, 76).bg, 11);
    EXPECT_EQ(s.cell(24, 1).ch, ' ');
  }
}

TEST(SectionEnd, EnterAtTheLastQuestionThenRestart) {
  struct Case {
    const testtwo::PairData* pair;
    std::string title;
  };
  const Case cases[] = {{&testtwo::pair_6a(), "End of  Section 1 "}, {&testtwo::pair_6b(), "End of Section 4 "}};
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    // A directions file of one page, its first line being the page count. The blank typed below
    // turns that page before question 1 takes its answer.
    run.set_directions(9, "1\r\n" + testutil::lines(9, "How to answer an antonym"));
    examtest::OpenLog log(run.path(""));
    run.testing().h().key(" ").key("A");
    for (char ch : typed(c.pair->first_section_last)) run.h().key(std::string(1, ch));
    // B answers the last question, the first Enter moves on to the end-of-section screen, and the
    // second takes the prompt's default. H is no answer; it is there to have the screen recorded
    // once more.
    run.h().key("B").key(kEnter).key(kEnter).key("H");
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.title;
    const auto& at = run.h().screens_at_keys();
    // Screens are recorded as each key is taken, so the last but one is what stood there at the
    // second Enter, and the last is what H met.
    const rt::Screen& end = at.at(at.size() - 2);
    const std::string header = c.pair == &testtwo::pair_6a() ? " Test Two:  Section 1 " : " Test Two: Section 4 ";
    EXPECT_EQ(end.text_at(1, 25, static_cast<int>(header.size())), header);
    // Trimming drops the title's trailing blank, so it is cut from the expected text here; the
    // next check reads the title with that blank. The 24 blanks put it at column 25.
    EXPECT_EQ(trimmed(end, 10), std::string(24, ' ') + c.title.substr(0, c.title.size() - 1));
    EXPECT_EQ(end.text_at(10, 25, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(end.text_at(23, 1, 80), std::string(80, '\xC4'));
    EXPECT_EQ(trimmed(end, 24), std::string(15, ' ') + "Leave this section [Y/N]?  N");
    EXPECT_EQ(end.cell(24, 16).fg, 11);
    EXPECT_EQ(end.cell(24, 43).bg, 11);
    // Enter is N: the section again from question 1, without its
    // directions.
    const rt::Screen& again = at.back();
    EXPECT_EQ(again.text_at(1, 21, 11), "QUESTION 1 ") << c.title;
    EXPECT_EQ(again.cell(8, 16).fg, 11) << "its answer A highlighted";
    ASSERT_TRUE(log.ok());
    // The file was opened once, for the first start. A second opening would mean that the
    // restarted section had read its directions again.
    EXPECT_EQ(log.count("MESS" + std::string(c.pair->code) + "9"), 1) << c.title;
  }
}

TEST(SectionEnd, UpArrowYesThenTheNextSection) {
  ExamRun run(testtwo::pair_6a());
  // The two menu keys are 0 and 1 in the recorded screens, so y is key 7, Enter key 8 and H key 9.
  // The up arrow at 300 seconds uses up five minutes of section 1, which lets the last check tell
  // a new clock from the old one.
  run.testing().h().key("A").keys("10").key("B").key_at(rt::key::kUpKey, 300).key("y").key(kEnter).key("H", 0.5);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 10u);
  EXPECT_EQ(trimmed(at[7], 24), std::string(15, ' ') + "Leave this section [Y/N]?  N");
  const rt::Screen& next = at[8];
  EXPECT_EQ(next.text_at(1, 21, 12), "QUESTION 10 ") << "no end-of-section screen";
  EXPECT_EQ(trimmed(next, 24), std::string(15, ' ') + "Go to next section [Y/N]?  Y");
  EXPECT_EQ(next.cell(24, 16).fg, 11);
  // The prompt's text ends at column 40 and its letter stands at 43. Column 42 is the blank before
  // the letter, already part of the highlighted field.
  EXPECT_EQ(next.cell(24, 42).fg, 0);
  EXPECT_EQ(next.cell(24, 42).bg, 11);
  const rt::Screen& second = at[9];
  EXPECT_EQ(second.text_at(1, 55, 22), " Test Two:  Section 2 ");
  EXPECT_EQ(second.text_at(1, 21, 11), "QUESTION 1 ");
  // Records and leads are numbered through both sections, while the title counts within the
  // section: question 46 is shown as question 1 of section 2.
  EXPECT_EQ(trimmed(second, 7), std::string(15, ' ') + "Lead of question 46");
  EXPECT_EQ(second.text_at(2, 51, 16), " 30 MINUTES LEFT") << "a new section clock";
}

TEST(SectionEnd, WaysOutOfTheRun) {
  struct Case {
    const char* what;
    const testtwo::PairData* pair;
    std::vector<std::string> keys;  // from question 1 of the first section
    // Keyed by the question's number in the whole pair. In 6B section 5 starts at 41, so typing 25
    // there reaches question 40 + 25 = 65.
    std::map<int, std::string> answered;
  };
  const std::string up = rt::key::kUpKey;
  const Case cases[] = {
      {"N at the next-section prompt", &testtwo::pair_6a(), {"B", up, "y", "n"}, {{1, "B"}}},
      {"up arrow and Y in section 2", &testtwo::pair_6a(), {"B", up, "y", kEnter, "C", up, "Y"}, {{1, "B"}, {46, "C"}}},
      {"Enter at the end of section 5",
       &testtwo::pair_6b(),
       {"A", up, "Y", kEnter, "E", "2", "5", "D", kEnter, "Y"},
       {{1, "A"}, {41, "E"}, {65, "D"}}},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    run.testing();
    for (const auto& k : c.keys) run.h().key(k);
    const rt::Outcome out = run.run();
    EXPECT_EQ(out.started, "HUB6") << c.what;
    std::vector<std::string> expected(c.pair->question_count, "-");
    for (const auto& [q, v] : c.answered) expected[q - 1] = v;
    EXPECT_EQ(run.answers(), expected) << c.what;
    // A key left over would mean that the run ended before the route was through, without showing
    // one of the expected prompts.
    EXPECT_EQ(run.h().keys_left(), 0u) << c.what;
    EXPECT_EQ(run.h().screen().text_at(12, 20, 26), "One moment, please ... ...") << c.what;
  }
}

TEST(SectionEnd, LeavePromptRefusalsAndEsc) {
  ExamRun run(testtwo::pair_6a());
  // After the two menu keys, A is key 2, the up arrow 3, x 4, Esc 5, n 6 and H 7. Screens 5 and 7
  // therefore show the prompt after the refused x and after the declined quit. The second n
  // answers the prompt itself.
  run.testing().h().key("A").key(rt::key::kUpKey).key("x").key(kEsc).key("n").key("H").key("n").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  // After the refused x and after the declined quit dialog: the prompt
  // again, with its default.
  for (std::size_t i : {5u, 7u}) {
    EXPECT_EQ(trimmed(at.at(i), 24), std::string(15, ' ') + "Leave this section [Y/N]?  N") << i;
    EXPECT_EQ(at.at(i).text_at(23, 1, 80), std::string(80, '\xC4')) << i;
  }
  // n: the legend again, at question 1.
  EXPECT_EQ(at.back().text_at(24, 2, 74), kLegend);
  EXPECT_EQ(at.back().text_at(1, 21, 11), "QUESTION 1 ");
}

TEST(PassedQuestions, ArrowsGoToThePassedQuestionsOfTheSection) {
  struct Case {
    const char* what;
    int from;
    std::string arrow;
    int lands;  // 0: the no-more message
  };
  const std::string left = rt::key::kLeftKey, right = rt::key::kRightKey;
  const Case cases[] = {
      {"right from 2 to the P at 5", 2, right, 5},
      {"left from 9 to the P at 5", 9, left, 5},
      {"right from 5 to the unanswered 30", 5, right, 30},
      {"left from 30 to 5", 30, left, 5},
      {"right from 30: none after it in the section", 30, right, 0},
      {"left from 5: none before it", 5, left, 0},
      {"left from 1", 1, left, 0},
  };
  for (const Case& c : cases) {
    // Letters everywhere except a P at 5, a "-" at 30 and a "-" at 46, in
    // the next section.
    ExamRun run(testtwo::pair_6a(), all_but(80, "C", {{5, "P"}, {30, "-"}, {46, "-"}}));
    run.h().keys("aa");
    if (c.from > 1) {
      // A letter at question 1 keeps it from counting as passed, which the case with nothing
      // before question 5 depends on.
      run.h().key("A");
      for (char ch : typed(c.from)) run.h().key(std::string(1, ch));
    }
    // P makes the starting question a passed one as well, so these cases also show that the search
    // leaves out the question it starts from: left from 1 finds nothing.
    run.h().key("P").key(c.arrow).key("H");
    ASSERT_EQ(run.run().kind, Kind::kIdle) << c.what;
    const rt::Screen& s = run.h().screens_at_keys().back();
    if (c.lands) {
      const std::string title = "QUESTION " + std::to_string(c.lands) + " ";
      EXPECT_EQ(s.text_at(1, 21, static_cast<int>(title.size())), title) << c.what;
    } else {
      EXPECT_EQ(trimmed(s, 24), std::string(15, ' ') + "No more passed questions.  Hit any key to continue ... ...")
          << c.what;
      EXPECT_EQ(s.cell(24, 16).fg, 11);
      EXPECT_EQ(s.cell(24, 2).ch, ' ');
      EXPECT_EQ(s.text_at(1, 21, 9), "QUESTION ") << c.what;
    }
  }
}

TEST(PassedQuestions, NoMoreMessageEndsWithAnyKeyAndSurvivesADeclinedQuit) {
  ExamRun run(testtwo::pair_6a(), all_but(80, "C", {}));
  // Esc and n open and decline the quit dialog over the message. The first H, key 6, meets the
  // message again and ends it; the second, key 7, meets the legend.
  run.h().keys("aa").key("A").key(rt::key::kRightKey).key(kEsc).key("n").key("H").key("H");
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(at.at(6).text_at(24, 16, 25), "No more passed questions.") << "shown again after the declined quit";
  EXPECT_EQ(at.at(7).text_at(24, 2, 74), kLegend) << "any key brings the legend back";
}

TEST(PassedQuestions, AnEmptyRecordIsNotAPassedQuestion) {
  // An empty answer file leaves every record empty: no question is passed.
  ExamRun run(testtwo::pair_6a(), "");
  // No key follows the arrow, so the message is read from the final screen. A "-" in the records
  // would have counted as passed, as question 30 does above.
  run.h().keys("aa").key("A").key(rt::key::kRightKey);
  ASSERT_EQ(run.run().kind, Kind::kIdle);
  EXPECT_EQ(run.h().screen().text_at(24, 16, 25), "No more passed questions.");
}

TEST(TypedNumbers, GoToTheTypedQuestionOrTheNext) {
  struct Case {
    const char* what;
    const testtwo::PairData* pair;
    bool second_section;
    std::vector<std::string> typed;
    // The number shown in the title, counted within the section. Zero or a number past the
    // section's end leads to the next question, which is 2 here because each case types at
    // question 1.
    int lands;
    int refusals;
  };
  const Case cases[] = {
      {"12", &testtwo::pair_6a(), false, {"1", "2"}, 12, 0},
      {"9 Enter", &testtwo::pair_6a(), false, {"9", kEnter}, 9, 0},
      {"46 is past the section", &testtwo::pair_6a(), false, {"4", "6"}, 2, 0},
      {"45", &testtwo::pair_6a(), false, {"4", "5"}, 45, 0},
      {"05", &testtwo::pair_6a(), false, {"0", "5"}, 5, 0},
      {"0 Enter", &testtwo::pair_6a(), false, {"0", kEnter}, 2, 0},
      {"00", &testtwo::pair_6a(), false, {"0", "0"}, 2, 0},
      {"1 Enter: this question again", &testtwo::pair_6a(), false, {"1", kEnter}, 1, 0},
      {"2 Enter: the next question", &testtwo::pair_6a(), false, {"2", kEnter}, 2, 0},
      {"5, a letter and Esc refused, then Enter", &testtwo::pair_6a(), false, {"5", "X", kEsc, kEnter}, 5, 2},
      {"35 in section 2", &testtwo::pair_6a(), true, {"3", "5"}, 35, 0},
      {"36 past section 2", &testtwo::pair_6a(), true, {"3", "6"}, 2, 0},
      {"40 in section 4", &testtwo::pair_6b(), false, {"4", "0"}, 40, 0},
      {"41 past section 4", &testtwo::pair_6b(), false, {"4", "1"}, 2, 0},
      {"25 in section 5", &testtwo::pair_6b(), true, {"2", "5"}, 25, 0},
      {"26 past section 5", &testtwo::pair_6b(), true, {"2", "6"}, 2, 0},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    run.testing();
    if (c.second_section) examtest::to_second_section(run.h(), 1, "A");
    run.h().key("A");
    for (const auto& k : c.typed) run.h().key(k);
    // These three keys close each case: D marks the question landed on, then Esc and Y quit. The
    // screen D met is thus the third from the end.
    run.h().key("D").key(kEsc).key("Y");
    EXPECT_EQ(run.run().started, "HUB6") << c.what;
    const auto& at = run.h().screens_at_keys();
    // The first digit shows at column 77 while the second is awaited.
    const rt::Screen& typing = at.at(at.size() - 3 - c.typed.size() + 1);
    EXPECT_EQ(typing.text_at(24, 77, 3), c.typed[0] + "  ") << c.what;
    EXPECT_EQ(typing.cell(24, 77).bg, 11) << c.what;
    const rt::Screen& landed = at.at(at.size() - 3);
    const std::string title = "QUESTION " + std::to_string(c.lands) + " ";
    EXPECT_EQ(landed.text_at(1, 21, static_cast<int>(title.size())), title) << c.what;
    const int first = c.second_section ? c.pair->first_section_last + 1 : 1;
    std::vector<std::string> expected(c.pair->question_count, "-");
    expected[first - 1] = "A";
    if (c.second_section) expected[0] = "A";
    // The section's number turned into an index over the pair: 35 in section 2 of 6A gives 46 + 35
    // - 2 = 79, the record of question 80. It is set after the A, so D wins when the typed number
    // leads back to question 1.
    expected[first + c.lands - 2] = "D";
    if (c.lands == 1) expected[first - 1] = "D";
    EXPECT_EQ(run.answers(), expected) << c.what;
    int refusals = 0;
    // Each refused key sounds at 200 Hz, and the comparison adds 1 for each such sound.
    for (const rt::Sound& s : run.h().sounds()) refusals += s.hz == 200;
    EXPECT_EQ(refusals, c.refusals) << c.what;
  }
}

TEST(ChangingAnswers, OnlyInTestingModeAndOnlyAcceptedLetters) {
  struct Case {
    const char* what;
    bool learning;
    std::string change;
    std::string recorded;
  };
  const Case cases[] = {
      {"Testing Mode: d replaces B", false, "d", "D"},
      {"Testing Mode: P replaces B", false, "P", "P"},
      {"Learning Mode: refused", true, "d", "P"},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    if (c.learning) {
      // Question 1 right (its feedback and tutoring), question 2 passed.
      run.learning().h().key("A").key(" ").key(kEnter).key("P");
    } else {
      run.testing().h().key("A").key(kEnter).key("B");
    }
    run.h().key(c.change).key(kEsc).key("y");
    EXPECT_EQ(run.run().started, "HUB6") << c.what;
    // Index 1 is question 2, the one whose answer is changed. A lower-case d is recorded as D.
    EXPECT_EQ(run.answers().at(1), c.recorded) << c.what;
    int refusals = 0;
    for (const rt::Sound& s : run.h().sounds()) refusals += s.hz == 200;
    EXPECT_EQ(refusals, c.learning ? 1 : 0) << c.what;
    const auto& at = run.h().screens_at_keys();
    // The screen Esc met: whether the change was taken or refused, the run stays at the wait with
    // its legend.
    EXPECT_EQ(at.at(at.size() - 2).text_at(24, 2, 74), kLegend) << c.what;
  }
}

}  // namespace
