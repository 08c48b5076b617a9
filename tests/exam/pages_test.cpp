// The directions key opens where it matters: at a reading question, the
// page where its passage begins; at a math question, the page of facts it
// may use (facts/test_two.h, PageTie). The up arrow still pages back to
// page 1, and after the last page the question is back.
#include <gtest/gtest.h>

#include <map>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::trimmed;

const std::string kIndent(15, ' ');
const std::string kF1 = rt::key::extended(rt::key::kF1);

// A directions file of `pages` pages whose first line names its page; the
// pages given hold a heading on their second line.
std::string pages_file(const std::string& name, int pages, const std::map<int, std::string>& headings = {}) {
  std::string out = std::to_string(pages) + "\r\n";
  for (int p = 1; p <= pages; ++p) {
    const auto h = headings.find(p);
    out += name + " page " + std::to_string(p) + "\r\n" + (h != headings.end() ? h->second : "") + "\r\n" +
           testutil::lines(7, "");
  }
  return out;
}

int refusals(ExamRun& run) {
  int n = 0;
  for (const rt::Sound& s : run.h().sounds()) n += s.hz == 200 && s.ticks == 0.2;
  return n;
}

struct Case {
  const char* what;
  const testtwo::PairData* pair;
  bool learning;
  std::vector<std::string> route;  // from question 1 to the question's answer wait
  int directions;                  // the block's file
  int pages;
  std::map<int, std::string> headings;
  std::string question;  // "QUESTION n " of the wait
  int opens_at;          // the page F1 shows first
};

// From question 1 of the first section into question 1 of the second,
// past its directions pages.
std::vector<std::string> into_second_section(int pages) {
  std::vector<std::string> keys = {"A", rt::key::kUpKey, "y", kEnter};
  for (int p = 0; p < pages; ++p) keys.push_back(" ");
  return keys;
}

std::vector<std::string> with(std::vector<std::string> keys, std::initializer_list<std::string> more) {
  keys.insert(keys.end(), more);
  return keys;
}

const std::map<int, std::string> kPassages6A = {{1, "Passage 1: made"}, {4, "Passage 2: made"}};
const std::map<int, std::string> kPassages6B = {{1, "FIRST PASSAGE (made)"}, {6, "SECOND PASSAGE (made)"}};

TEST(DirectionsAgainPage, OpensAtThePageTiedToTheQuestion) {
  const testtwo::PairData* a = &testtwo::pair_6a();
  const testtwo::PairData* b = &testtwo::pair_6b();
  const std::vector<Case> cases = {
      {"6A first passage", a, false, {"A", "2", "8"}, 7, 6, kPassages6A, "QUESTION 28 ", 1},
      {"6A second passage", a, false, {"A", "3", "1"}, 7, 6, kPassages6A, "QUESTION 31 ", 4},
      {"6A second passage, learning", a, true, {"P", "3", "5"}, 7, 6, kPassages6A, "QUESTION 35 ", 4},
      {"6A second passage, answered", a, false, {"A", "3", "3", "B"}, 7, 6, kPassages6A, "QUESTION 33 ", 4},
      {"6A regular math, the facts",
       a,
       false,
       into_second_section(3),
       21,
       3,
       {{3, "FACTS YOU MAY USE"}},
       "QUESTION 1 ",
       3},
      {"6A regular math, learning",
       a,
       true,
       {"P", rt::key::kUpKey, "y", kEnter, " ", " ", " ", "P", "7", kEnter},
       21,
       3,
       {{3, "FACTS YOU MAY USE"}},
       "QUESTION 7 ",
       3},
      {"6A comparisons: no facts page of their own",
       a,
       false,
       with(into_second_section(0), {"A", "9", kEnter}),
       22,
       3,
       {{3, "FACTS YOU MAY USE"}},
       "QUESTION 9 ",
       1},
      {"6B first passage", b, false, {"A", "3", "0"}, 7, 10, kPassages6B, "QUESTION 30 ", 1},
      {"6B second passage", b, false, {"A", "4", "0"}, 7, 10, kPassages6B, "QUESTION 40 ", 6},
      {"6B second passage, learning", b, true, {"P", "3", "3"}, 7, 10, kPassages6B, "QUESTION 33 ", 6},
      {"6B math, the facts", b, false, into_second_section(3), 21, 3, {{2, "Facts you may use"}}, "QUESTION 1 ", 2},
      // A file whose pages moved: the tied page without its heading, or not
      // there at all, opens at page 1 as before.
      {"6A heading on another page", a, false, {"A", "3", "1"}, 7, 6, {{5, "Passage 2: made"}}, "QUESTION 31 ", 1},
      {"6A file too short for the tie", a, false, {"A", "3", "1"}, 7, 2, kPassages6A, "QUESTION 31 ", 1},
      {"6B heading in another case", b, false, {"A", "3", "3"}, 7, 10, {{6, "Second passage"}}, "QUESTION 33 ", 1},
  };
  for (const Case& c : cases) {
    ExamRun run(*c.pair);
    const std::string name = "MESS" + run.code() + std::to_string(c.directions);
    run.set_directions(c.directions, pages_file(name, c.pages, c.headings));
    if (c.learning) {
      run.learning();
    } else {
      run.testing();
    }
    for (const std::string& k : c.route) run.h().key(k, 0.5);
    const std::size_t wait = run.h().keys_left();
    // F1; back with the up arrow to page 1 (and once more, refused there);
    // then forward through every page to the question, and H there.
    run.h().key(kF1, 2.0);
    for (int p = 1; p <= c.opens_at; ++p) run.h().key(rt::key::kUpKey, 0.5);
    for (int p = 1; p <= c.pages; ++p) run.h().key(" ", 0.5);
    run.h().key("H", 0.5);
    run.run();
    const auto& at = run.h().screens_at_keys();
    ASSERT_EQ(at.size(), wait + 2 + c.opens_at + c.pages) << c.what;
    EXPECT_EQ(at[wait].text_at(1, 21, static_cast<int>(c.question.size())), c.question) << c.what;
    for (int k = 0; k < c.opens_at; ++k) {
      const rt::Screen& page = at[wait + 1 + k];
      const int shown = c.opens_at - k;
      EXPECT_EQ(trimmed(page, 4), kIndent + name + " page " + std::to_string(shown)) << c.what;
      EXPECT_EQ(trimmed(page, 25), shown > 1 ? " [\x18] Previous page  [F1] All keys" : " [F1] All keys")
          << c.what << ", page " << shown;
    }
    for (int p = 1; p <= c.pages; ++p)
      EXPECT_EQ(trimmed(at[wait + c.opens_at + p], 4), kIndent + name + " page " + std::to_string(p)) << c.what;
    EXPECT_EQ(at.back().text_at(1, 21, static_cast<int>(c.question.size())), c.question) << c.what;
    EXPECT_EQ(refusals(run), 2) << c.what << ": the up arrow on page 1, and H at the question";
  }
}

TEST(DirectionsAgainPage, TheClockRunsOutWhileTheFactsPageIsShown) {
  ExamRun run(testtwo::pair_6a());
  run.set_directions(21, pages_file("MESS6A21", 3, {{3, "FACTS YOU MAY USE"}}));
  run.testing();
  for (const std::string& k : into_second_section(3)) run.h().key(k, 0.5);
  const std::size_t wait = run.h().keys_left();
  // The section's clock started at its first question, a few seconds in.
  run.h().key_at(kF1, 1790).key_at("B", 1795).key_at("x", 1830);
  EXPECT_EQ(run.run().started, "HUB6");
  const auto& at = run.h().screens_at_keys();
  ASSERT_EQ(at.size(), wait + 3);
  EXPECT_EQ(trimmed(at[wait + 1], 4), kIndent + "MESS6A21 page 3") << "still on the facts page at 1795 s";
  EXPECT_EQ(trimmed(at[wait + 1], 6), kIndent + "FACTS YOU MAY USE");
  const rt::Screen& up = at[wait + 2];
  EXPECT_EQ(trimmed(up, 12), std::string(29, ' ') + "Time is up!");
  // B turned the page (to the question); it is no answer.
  EXPECT_EQ(run.answers().at(45), "-");
  EXPECT_EQ(run.answers().at(0), "A");
}

// The bundled Test Two, as its table ties it: at the first and the last
// question of each tie, F1 shows the page that holds the tie's heading.
TEST(DirectionsAgainPage, TheBundledTestOpensAtEachTie) {
  for (const test_two::Pair& pair : test_two::kPairs) {
    const testtwo::PairData& data = pair.code == "6A" ? testtwo::pair_6a() : testtwo::pair_6b();
    for (const test_two::PageTie& tie : pair.page_ties) {
      for (int q : {tie.first, tie.last}) {
        ExamRun run(data);
        const int number = pair.block_of(q)->directions;
        const std::string name = "MESS" + run.code() + std::to_string(number);
        const std::string file = testutil::read_file(std::filesystem::path(TREVANIC_DATA_DIR) / name);
        run.set_directions(number, file);
        const int pages = std::stoi(file.substr(0, file.find_first_of("\r\n")));
        const std::string what = name + ", question " + std::to_string(q);
        const bool second = q > pair.first_section_last();
        const int shown = second ? q - pair.first_section_last() : q;
        run.testing();
        if (second) {
          // The first block of the second section shows its pages first.
          run.h().key("A").key(rt::key::kUpKey).key("y").key(kEnter);
          if (pair.block_of(pair.second_section_first())->directions == number)
            for (int p = 0; p < pages; ++p) run.h().key(" ");
          if (shown > 1) run.h().key("A");
        } else {
          run.h().key("A");
        }
        if (!second || shown > 1) {
          for (char c : examtest::typed(shown)) run.h().key(std::string(1, c));
          // A block's first question shows its pages before it.
          if (pair.block_of(q)->first == q)
            for (int p = 0; p < pages; ++p) run.h().key(" ");
        }
        run.h().key(kF1, 1.0).key("H", 1.0);
        run.run();
        const rt::Screen& page = run.h().screens_at_keys().back();
        bool found = false;
        for (int r = 4; r <= 21 && !found; ++r)
          found = page.text_at(r, 16, static_cast<int>(tie.heading.size())) == tie.heading;
        EXPECT_TRUE(found) << what << ": no line begins with \"" << tie.heading << "\"\n" << page.dump();
        EXPECT_EQ(page.text_at(24, 16, 31), "Hit any key to continue ... ...") << what;
      }
    }
  }
}

}  // namespace
