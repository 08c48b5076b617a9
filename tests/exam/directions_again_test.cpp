// The directions key at a question (F1, or R), and the minutes left that
// run on after a question is answered.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::OpenLog;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;

const std::string kIndent(15, ' ');
const std::string kF1 = rt::key::extended(rt::key::kF1);
constexpr unsigned char kArrow = 0xAE;

// A directions file of `pages` pages whose first line names its page.
std::string pages_file(const std::string& name, int pages) {
  std::string out = std::to_string(pages) + "\r\n";
  for (int p = 1; p <= pages; ++p) out += name + " page " + std::to_string(p) + "\r\n" + testutil::lines(8, "");
  return out;
}

int leftmost_arrow(const rt::Screen& s) {
  for (int c = 16; c <= 40; ++c)
    if (s.cell(2, c).ch == kArrow) return c;
  return 0;
}

// Rows from..to of two screens differ nowhere, in characters or colours;
// the first difference otherwise.
std::string difference(const rt::Screen& a, const rt::Screen& b, int from, int to, int last_col = rt::kCols) {
  for (int r = from; r <= to; ++r)
    for (int c = 1; c <= last_col; ++c)
      if (!(a.cell(r, c) == b.cell(r, c)))
        return "row " + std::to_string(r) + ", column " + std::to_string(c) + ": \"" + trimmed(a, r) + "\" / \"" +
               trimmed(b, r) + "\"";
  return {};
}

int refusals(ExamRun& run) {
  int n = 0;
  for (const rt::Sound& s : run.h().sounds()) n += s.hz == 200 && s.ticks == 0.2;
  return n;
}

TEST(MinutesLeft, KeptCurrentAtEveryWaitOfTheQuestionScreen) {
  struct Case {
    const char* what;
    const testtwo::PairData* pair;
    std::vector<std::pair<std::string, double>> keys;  // each at its time
    std::size_t at_key;                                // index of the screen to look at
    std::string minutes;
  };
  const Case cases[] = {
      {"after-answer wait, 70 s", &testtwo::pair_6a(), {{"B", 5}, {"H", 70}}, 3, " 29 "},
      {"after-answer wait, 10 min", &testtwo::pair_6b(), {{"C", 5}, {"H", 600.5}}, 3, " 20 "},
      {"a passed question", &testtwo::pair_6a(), {{"P", 5}, {"H", 185}}, 3, " 27 "},
      {"typed number, second key", &testtwo::pair_6a(), {{"B", 5}, {"1", 10}, {"2", 130}}, 4, " 28 "},
      {"after a changed answer", &testtwo::pair_6a(), {{"B", 5}, {"C", 6}, {"H", 250}}, 4, " 26 "},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    run.testing();
    for (const auto& [k, t] : c.keys) run.h().key_at(k, t);
    run.run();
    const rt::Screen& s = run.h().screens_at_keys().at(c.at_key);
    EXPECT_EQ(s.text_at(2, 51, 16), c.minutes + "MINUTES LEFT") << c.what;
    EXPECT_EQ(s.cell(2, 52).fg, 11) << c.what;
    EXPECT_EQ(s.cell(2, 55).fg, 6) << c.what;
  }
}

TEST(MinutesLeft, NoneInLearningModeAfterAnswering) {
  ExamRun run(testtwo::pair_6a());
  run.learning().h().key_at("P", 5).key_at("H", 130);
  run.run();
  EXPECT_EQ(run.h().screens_at_keys().at(3).text_at(2, 51, 16), std::string(16, ' '));
}

// The directions key at each wait, in both modes and both pairs: the
// block's pages, then the question exactly as it was.
TEST(DirectionsAgain, BackToTheQuestionAsItWas) {
  struct Case {
    const char* what;
    const testtwo::PairData* pair;
    bool learning;
    std::vector<std::string> before;  // from question 1 to the wait; "*" for a key on each page
    int directions;                   // the block's file
    int pages;
    std::string key;
    std::string question;  // "QUESTION n " of the wait
  };
  const Case cases[] = {
      {"6A testing, answer wait", &testtwo::pair_6a(), false, {"*"}, 9, 2, "R", "QUESTION 1 "},
      {"6A testing, after-answer wait", &testtwo::pair_6a(), false, {"*", "B"}, 9, 1, kF1, "QUESTION 1 "},
      {"6A testing, reading block", &testtwo::pair_6a(), false, {"A", "2", "8", "D"}, 7, 3, "r", "QUESTION 28 "},
      {"6A learning, after-answer wait", &testtwo::pair_6a(), true, {"*", "B", " ", "n"}, 9, 2, "R", "QUESTION 1 "},
      {"6A learning, retry", &testtwo::pair_6a(), true, {"*", "B", " ", "y"}, 9, 1, kF1, "QUESTION 1 "},
      {"6A testing, section 2",
       &testtwo::pair_6a(),
       false,
       {"A", rt::key::kUpKey, "y", kEnter, "*", "C"},
       21,
       1,
       "R",
       "QUESTION 1 "},
      {"6B testing, reading block", &testtwo::pair_6b(), false, {"A", "3", "0", "E"}, 7, 2, "R", "QUESTION 30 "},
      {"6B learning, reading block", &testtwo::pair_6b(), true, {"P", "3", "0"}, 7, 2, kF1, "QUESTION 30 "},
      {"6B learning, section 5",
       &testtwo::pair_6b(),
       true,
       {"P", rt::key::kUpKey, "y", kEnter, "*", "P"},
       21,
       1,
       "R",
       "QUESTION 1 "},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    const std::string name = "MESS" + run.code() + std::to_string(c.directions);
    run.set_directions(c.directions, pages_file(name, c.pages));
    if (c.learning) {
      run.learning();
    } else {
      run.testing();
    }
    for (const std::string& k : c.before)
      for (int i = 0; i < (k == "*" ? c.pages : 1); ++i) run.h().key(k == "*" ? " " : k, 0.5);
    const std::size_t wait = run.h().keys_left();
    // The key, the pages forward, back one with the up arrow (refused on
    // the first page), forward to the end; then one more key at the question.
    run.h().key(c.key, 3.0).key(rt::key::kUpKey, 0.5);
    for (int p = 1; p < c.pages; ++p) run.h().key(" ", 0.5).key(rt::key::kUpKey, 0.5).key(" ", 0.5);
    run.h().key(" ", 0.5).key("H", 0.1);
    run.run();
    const auto& at = run.h().screens_at_keys();
    ASSERT_GT(at.size(), wait + 3 + 3 * (c.pages - 1)) << c.what;

    const rt::Screen& before = at[wait];
    EXPECT_EQ(before.text_at(1, 21, static_cast<int>(c.question.size())), c.question) << c.what;
    // Page 1, then each next page, its way back and forth again.
    const rt::Screen& first = at[wait + 1];
    EXPECT_EQ(trimmed(first, 4), kIndent + name + " page 1") << c.what;
    EXPECT_EQ(first.text_at(1, 25, 4), " Tes") << c.what;
    EXPECT_EQ(first.cell(1, 25).bg, 11) << c.what;
    EXPECT_EQ(first.text_at(23, 1, 80), std::string(80, '\xC4')) << c.what;
    EXPECT_EQ(trimmed(first, 24), kIndent + "Hit any key to continue ... ...") << c.what;
    EXPECT_EQ(trimmed(first, 25), " [F1] All keys") << c.what;
    for (int p = 2; p <= c.pages; ++p) {
      const std::size_t i = wait + 2 + 3 * (p - 2);
      EXPECT_EQ(trimmed(at[i + 1], 4), kIndent + name + " page " + std::to_string(p)) << c.what;
      EXPECT_EQ(trimmed(at[i + 1], 25), " [\x18] Previous page  [F1] All keys") << c.what;
      EXPECT_EQ(at[i + 1].cell(25, 2).fg, 11) << c.what;
      EXPECT_EQ(trimmed(at[i + 2], 4), kIndent + name + " page " + std::to_string(p - 1)) << c.what;
    }
    EXPECT_EQ(refusals(run), 2) << c.what << ": the up arrow on the first page, and H at the question";

    // Back: every cell as it was; on the clock row, the time bar where it
    // was (the arrows stopped once answered) and not started again.
    const rt::Screen& after = at.back();
    EXPECT_EQ(difference(before, after, 1, 1), "") << c.what;
    EXPECT_EQ(difference(before, after, 3, 25), "") << c.what;
    const bool answered = before.text_at(24, 4, 12) == "] Last passe";
    if (answered) {
      EXPECT_EQ(difference(before, after, 2, 2, 50), "") << c.what;
    } else {
      EXPECT_EQ(difference(before, after, 2, 2, 15), "") << c.what;
      EXPECT_LT(leftmost_arrow(before), 40) << c.what;
      EXPECT_LE(leftmost_arrow(after), leftmost_arrow(before)) << c.what;
    }
    if (!c.learning) {
      EXPECT_EQ(after.text_at(2, 55, 12), "MINUTES LEFT") << c.what;
    }
    EXPECT_EQ(run.h().keys_left(), 0u) << c.what;
  }
}

TEST(DirectionsAgain, TheAnswerAndTheAttemptsAreKept) {
  // Testing Mode: B, the pages, then C changes the answer as usual.
  {
    ExamRun run(testtwo::pair_6a());
    run.set_directions(9, pages_file("d", 1));
    run.testing().h().key(" ").key("B").key("R").key(" ").key("c").key(kEsc).key("y");
    EXPECT_EQ(run.run().started, "HUB6");
    const auto& at = run.h().screens_at_keys();
    EXPECT_EQ(at.at(4).cell(10, 16).fg, 11) << "B highlighted before";
    EXPECT_EQ(at.at(6).cell(10, 16).fg, 11) << "and after";
    EXPECT_EQ(at.at(7).cell(12, 16).fg, 11) << "C took its place";
    EXPECT_EQ(at.at(7).cell(10, 16).fg, 6);
    EXPECT_EQ(run.answers().at(0), "C");
  }
  // Learning Mode: four wrong letters, each retry with the pages between;
  // the fifth wrong letter is the last chance, so the attempts were kept.
  {
    ExamRun run(testtwo::pair_6a());
    run.set_directions(9, pages_file("d", 1));
    run.learning().h().key(" ");
    for (const char* k : {"B", "C", "D", "E"}) run.h().key(k).key(" ").key("y").key("R").key(" ");
    run.h().key("B").key(" ").key("H");
    run.run();
    const auto& at = run.h().screens_at_keys();
    const rt::Screen& retried = at.at(3 + 5 * 4);  // after the fourth retry and its pages
    for (int row : {10, 12, 14, 16}) EXPECT_EQ(retried.cell(row, 16).fg, 11) << "tried letter at row " << row;
    EXPECT_EQ(retried.cell(8, 16).fg, 6);
    const rt::Screen& last = run.h().screen();
    EXPECT_EQ(last.row_text(16).substr(15, 19), "CORRECT ANSWER  A :");
    EXPECT_EQ(trimmed(last, 24).substr(0, 13), " [\x1B] Last pas");
  }
}

TEST(DirectionsAgain, TheTimeBarIsNotStartedAgain) {
  struct Case {
    const char* what;
    bool learning;
    int leftmost;  // at 20 s on the question, 15 s of them on the pages
  };
  // Question 1: 25 seconds, a column about a second. The key at 5 s, the
  // pages until 20 s, a look at 21 s.
  const Case cases[] = {
      // The section clock ran on: the arrows caught up, none missing.
      {"testing", false, 20},
      // The reading does not count: the bar stands at 6 s.
      {"learning", true, 34},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    run.set_directions(9, pages_file("d", 1));
    (c.learning ? run.learning() : run.testing()).h().key(" ").key("R", 5).key(" ", 15).key("H", 1);
    run.run();
    const auto& at = run.h().screens_at_keys();
    ASSERT_EQ(at.size(), 6u) << c.what;
    EXPECT_EQ(leftmost_arrow(at[3]), 35) << c.what;
    EXPECT_EQ(leftmost_arrow(at[5]), c.leftmost) << c.what;
    for (int col = c.leftmost; col <= 40; ++col) EXPECT_EQ(at[5].cell(2, col).ch, kArrow) << c.what << " " << col;
    for (int col = 16; col < c.leftmost; ++col) EXPECT_EQ(at[5].cell(2, col).ch, 0xCD) << c.what << " " << col;
    if (!c.learning) {
      EXPECT_EQ(at[5].text_at(2, 51, 4), " 30 ") << c.what;
    }
  }
}

TEST(DirectionsAgain, TheClockRunsOutWhilePagesAreShown) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(9, pages_file("d", 2));
  run.testing().h().key(" ").key(" ").key_at("B", 10).key_at("R", 1790).key_at(" ", 1795).key_at("x", 1830);
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), 8u);
  EXPECT_EQ(trimmed(at[6], 4), kIndent + "d page 1") << "still reading at 1795 s";
  const rt::Screen& up = at[7];
  EXPECT_EQ(trimmed(up, 12), std::string(29, ' ') + "Time is up!");
  EXPECT_TRUE(up.cell(12, 30).blink);
  EXPECT_EQ(trimmed(up, 24), kIndent + "Hit any key to continue ... ...");
  int beeps = 0;
  for (const rt::Sound& s : run.h().sounds()) {
    if (!s.beep) continue;
    ++beeps;
    EXPECT_NEAR(s.at, 1800, 2 * rt::kTick);
  }
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(run.answers().at(0), "B");
}

TEST(DirectionsAgain, LearningModeHasNoTimeLimitOnThePages) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(9, pages_file("d", 1));
  run.learning().h().key(" ").key_at("R", 5).key_at(" ", 2500).key_at("H", 2501);
  run.run();
  EXPECT_EQ(run.h().screens_at_keys().back().text_at(1, 21, 11), "QUESTION 1 ");
}

TEST(DirectionsAgain, EscOnAPageOpensTheQuitDialog) {
  // N: the page's prompt again, and the pages go on; Y: saved and left.
  ExamRun run(testtwo::pair_6a());
  run.set_directions(9, pages_file("d", 1));
  run.testing().h().key(" ").key("B").key("R").key(kEsc).key("n").key(" ").key("H").key("R").key(kEsc).key("y");
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(at.at(6).text_at(24, 16, 25), "Quit to main menu [Y/N]? ");
  EXPECT_EQ(trimmed(at.at(7), 24), kIndent + "Hit any key to continue ... ...");
  EXPECT_EQ(trimmed(at.at(7), 4), kIndent + "d page 1");
  EXPECT_EQ(at.at(8).text_at(1, 21, 11), "QUESTION 1 ");
  EXPECT_EQ(run.answers().at(0), "B");
}

TEST(DirectionsAgain, RefusedWhereTheBlockHasNoPages) {
  struct Case {
    const char* what;
    bool remove_file;  // else a file of 0 pages
    std::vector<std::string> before;
  };
  const Case cases[] = {
      {"no file, answer wait", true, {}},
      {"no file, after-answer wait", true, {"B"}},
      {"0 pages, answer wait", false, {}},
      {"0 pages, after-answer wait", false, {"P"}},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    // Question 28, in the reading block (MESS6A7), reached by its number so
    // that its directions were not shown before.
    if (c.remove_file) std::filesystem::remove(run.path("MESS6A7"));
    run.testing().h().key("A").keys("28");
    for (const std::string& k : c.before) run.h().key(k);
    run.h().key("R").key(kF1);
    const rt::Outcome out = run.run();
    EXPECT_EQ(out.kind, Kind::kIdle) << c.what << ": no error screen";
    const auto& at = run.h().screens_at_keys();
    const rt::Screen& before = at.at(at.size() - 2);
    EXPECT_EQ(before.text_at(1, 21, 12), "QUESTION 28 ") << c.what;
    EXPECT_EQ(difference(before, run.h().screen(), 3, 25), "") << c.what;
    EXPECT_EQ(refusals(run), 2) << c.what;
  }
}

TEST(DirectionsAgain, EachFileIsReadOnce) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(9, pages_file("nine", 1));
  run.set_directions(7, pages_file("seven", 1));
  OpenLog log(run.path(""));
  ASSERT_TRUE(log.ok());
  // Question 1: shown before it, then twice again; question 28 (its block's
  // first question not visited): three times, its file read at the first.
  run.testing().h().key(" ").key("R").key(" ").key("A").key("R").key(" ");
  run.h().keys("28").key("R").key(" ").key("R").key(" ").key("B").key("R").key(" ").key("H");
  run.run();
  const auto& at = run.h().screens_at_keys();
  EXPECT_EQ(trimmed(at.at(2), 4), kIndent + "nine page 1");
  EXPECT_EQ(trimmed(at.at(4), 4), kIndent + "nine page 1");
  EXPECT_EQ(trimmed(at.at(7), 4), kIndent + "nine page 1");
  for (int i : {11, 13, 16}) EXPECT_EQ(trimmed(at.at(i), 4), kIndent + "seven page 1") << i;
  EXPECT_EQ(at.back().text_at(1, 21, 12), "QUESTION 28 ");
  EXPECT_EQ(log.count("MESS6A9"), 1);
  EXPECT_EQ(log.count("MESS6A7"), 1);
}

}  // namespace
