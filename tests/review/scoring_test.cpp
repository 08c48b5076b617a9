// Scoring and ranking of both subjects, called directly on answer tables.
#include "testtwo/scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "review/analysis.h"
#include "testtwo/subject.h"

namespace testtwo {
namespace {

// A letter that is not the key letter.
std::string other_than(std::string_view key) { return key == "A" ? "B" : "A"; }

// Analysis numbers 1.. right get the key, the next wrong get another letter,
// the rest "-".
std::vector<std::string> answers(const Subject& s, int right, int wrong, std::string rest = "-") {
  // Entries are stored from index 0 while analysis numbers start at 1, hence the i - 1 below.
  // answers(math(), 30, 10) gives numbers 1 to 30 the key, 31 to 40 another letter, and leaves 41
  // to 60 as rest.
  std::vector<std::string> a(static_cast<std::size_t>(s.questions), rest);
  for (int i = 1; i <= s.questions; ++i) {
    auto& e = a[static_cast<std::size_t>(i - 1)];
    if (i <= right)
      e = std::string(key_letter(s, i));
    else if (i <= right + wrong)
      e = other_than(key_letter(s, i));
  }
  return a;
}

TEST(Classify, RightOnlyForTheExactKeyLetter) {
  struct Case {
    std::string entry;
    Mark mark;
  };
  // Only the exact one-character entries "P" and "-" count as skipped. Whatever else differs from
  // the key is wrong: lower case, a trailing space, a doubled dash, an empty record or a byte
  // outside ASCII.
  const std::vector<Case> cases = {
      {"C", Mark::kRight},    {"P", Mark::kSkipped}, {"-", Mark::kSkipped}, {"c", Mark::kWrong},
      {"p", Mark::kWrong},    {"", Mark::kWrong},    {"CC", Mark::kWrong},  {"C ", Mark::kWrong},
      {"--", Mark::kWrong},   {"A", Mark::kWrong},   {"Z", Mark::kWrong},   {std::string(5000, 'C'), Mark::kWrong},
      {"\xC4", Mark::kWrong},
  };
  // The entry is cut to 8 characters so that a failure of the 5000-letter case stays readable.
  for (const auto& c : cases) EXPECT_EQ(classify(c.entry, "C"), c.mark) << "entry \"" << c.entry.substr(0, 8) << "\"";
}

TEST(ScaledScore, CasesOfBothSubjects) {
  struct Case {
    const Subject* subject;
    const char* what;
    int right;
    int wrong;
    int scaled;
  };
  // A score is the points for right and wrong answers plus an offset, rounded down to a ten and
  // held to 200 to 800. Math with 30 right and 10 wrong: 30 * 10 - 10 * 2.5 + 260 = 535, so 530.
  // Verbal with 60 right and 25 wrong: 60 * 7.15 - 25 * 1.76 + 195 = 580.
  const std::vector<Case> cases = {
      {&math(), "math, nothing answered: 0 + 260", 0, 0, 260},
      {&math(), "math, all right: 860 held to 800", 60, 0, 800},
      {&math(), "math, 54 right: exactly 800", 54, 0, 800},
      {&math(), "math, 53 right", 53, 0, 790},
      {&math(), "math, 24 wrong: exactly 200", 0, 24, 200},
      {&math(), "math, 25 wrong: 190 raised to 200", 0, 25, 200},
      {&math(), "math, all wrong", 0, 60, 200},
      {&math(), "math, 30 right 10 wrong: 535 / 10 gives 53", 30, 10, 530},
      {&math(), "math, 1 wrong: 257.5 gives 250", 0, 1, 250},
      {&verbal(), "verbal, nothing answered: 195 gives 190, raised to 200", 0, 0, 200},
      {&verbal(), "verbal, all right: 802.75 gives 800", 85, 0, 800},
      {&verbal(), "verbal, 10 right: 266.5 gives 260", 10, 0, 260},
      {&verbal(), "verbal, all wrong", 0, 85, 200},
      // Whole tens that single precision misses: exact sums land on them.
      {&verbal(), "verbal, 60 right 25 wrong: exactly 580", 60, 25, 580},
      {&verbal(), "verbal, 20 right 50 wrong: exactly 250", 20, 50, 250},
      {&verbal(), "verbal, 28 right 20 wrong: exactly 360", 28, 20, 360},
      {&verbal(), "verbal, 59 right 25 wrong: 572.85 gives 570", 59, 25, 570},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scaled_score(*c.subject, c.right, c.wrong), c.scaled) << c.what;
    // The same counts also go through a whole answer table, so the counting in score_answers and
    // the formula are checked against one figure.
    const Tally t = score_answers(*c.subject, answers(*c.subject, c.right, c.wrong));
    EXPECT_EQ(t.right, c.right) << c.what;
    EXPECT_EQ(t.wrong, c.wrong) << c.what;
    EXPECT_EQ(t.scaled, c.scaled) << c.what;
  }
}

// The score depends on the counts alone, not on which questions or in what
// order they were answered: passed and unanswered are the same, and the
// wrong answers may come first.
TEST(ScaledScore, SameWhateverTheOrderOfTheAnswers) {
  for (auto [right, wrong] : std::vector<std::pair<int, int>>{{60, 25}, {20, 50}, {28, 20}, {30, 10}}) {
    const Subject& s = verbal();
    std::vector<std::string> reversed(static_cast<std::size_t>(s.questions), "P");
    // Fills from the last question down: wrong letters, then keys, then the "P" left over. For 30
    // right and 10 wrong, numbers 85 to 76 are wrong, 75 to 46 right and 45 to 1 passed.
    for (int i = s.questions, r = right, w = wrong; i >= 1; --i) {
      auto& e = reversed[static_cast<std::size_t>(i - 1)];
      if (w > 0)
        e = other_than(key_letter(s, i)), --w;
      else if (r > 0)
        e = std::string(key_letter(s, i)), --r;
    }
    EXPECT_EQ(score_answers(s, reversed).scaled, scaled_score(s, right, wrong))
        << right << " right " << wrong << " wrong";
  }
}

// Against the score summed answer by answer in single precision: the same
// for every combination of right and wrong, but for the three verbal ones
// whose exact sum is a whole ten, where single precision may fall short.
TEST(ScaledScore, AgreesWithSinglePrecisionBarTheThreeWholeTens) {
  const std::set<std::pair<int, int>> whole_tens = {{60, 25}, {20, 50}, {28, 20}};
  struct Points {
    const Subject* subject;
    float right, wrong, offset;
  };
  // 7.15f and 1.76f are not exact in binary, so repeated adding gathers a rounding error. Math's
  // 10, 2.5 and 260 are exact, which is why its sums need no exception.
  for (const Points& p : {Points{&math(), 10.0f, -2.5f, 260.0f}, Points{&verbal(), 7.15f, -1.76f, 195.0f}}) {
    const int n = p.subject->questions;
    for (int right = 0; right <= n; ++right) {
      // The bound keeps right + wrong within the number of questions; the remainder stands for
      // skipped ones, which add no points.
      for (int wrong = 0; right + wrong <= n; ++wrong) {
        float sum = 0;
        for (int i = 0; i < right; ++i) sum += p.right;
        for (int i = 0; i < wrong; ++i) sum += p.wrong;
        int single = static_cast<int>(std::floor((sum + p.offset) / 10.0f)) * 10;
        single = std::min(std::max(single, 200), 800);
        const int exact = scaled_score(*p.subject, right, wrong);
        // The subject is checked too because math also reaches 28 right and 20 wrong, where 280 -
        // 50 + 260 = 490 is exact in both sums and must match without allowance.
        if (p.subject == &verbal() && whole_tens.count({right, wrong})) {
          // The sum lands on the whole ten or just below it, by order and
          // rounding; 60 right 25 wrong always below.
          if (right == 60)
            EXPECT_EQ(exact, single + 10);
          else
            EXPECT_TRUE(exact == single || exact == single + 10) << right << " right " << wrong << " wrong";
        } else
          EXPECT_EQ(exact, single) << right << " right " << wrong << " wrong";
      }
    }
  }
}

// Questions per area, area 1 first. The lists add up to the whole test, 60 for math and 85 for
// verbal; a 0 is an area with no questions.
const std::vector<int> kMathSizes = {7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 2};
const std::vector<int> kVerbalSizes = {11, 0, 3, 4, 1, 0, 1, 9, 6, 25, 5, 8, 8, 2, 2, 0};

std::vector<int> by_area(const Subject& s, const AreaValues& v) {
  // Slot 0 of AreaValues is not an area, and math uses fewer slots than verbal, so the slice runs
  // from 1 to s.areas.
  return std::vector<int>(v.begin() + 1, v.begin() + 1 + s.areas);
}

TEST(ScoreAnswers, AreaTotalsAreFixedAndAreaRightsCountTheRightOnes) {
  struct Case {
    const Subject* subject;
    const std::vector<int>* sizes;
  };
  for (const Case& c : {Case{&math(), &kMathSizes}, Case{&verbal(), &kVerbalSizes}}) {
    const Subject& s = *c.subject;
    const Tally none = score_answers(s, answers(s, 0, 0));
    const Tally all_right = score_answers(s, answers(s, s.questions, 0));
    const Tally all_wrong = score_answers(s, answers(s, 0, s.questions));
    const Tally passed = score_answers(s, answers(s, 0, 0, "P"));
    // Totals count questions, not answers, so they must come out the same for all four tables.
    for (const Tally* t : {&none, &all_right, &all_wrong, &passed}) EXPECT_EQ(by_area(s, t->area_total), *c.sizes);
    EXPECT_EQ(by_area(s, all_right.area_right), *c.sizes);
    EXPECT_EQ(by_area(s, none.area_right), std::vector<int>(static_cast<std::size_t>(s.areas), 0));
    EXPECT_EQ(by_area(s, all_wrong.area_right), std::vector<int>(static_cast<std::size_t>(s.areas), 0));
    EXPECT_EQ(passed.right + passed.wrong, 0);
  }
}

TEST(ScoreAnswers, RightCountsInTheAreaOfItsQuestion) {
  // Math 36 is section 5 question 1 (area 2, key B); verbal 46 is section 4
  // question 1 (area 10, key D).
  struct Case {
    const Subject* subject;
    int number;
    std::string letter;
    int area;
  };
  // Math 36 follows the 35 questions of section 2 and verbal 46 the 45 of section 1, so these two
  // test the step into the second section; the others test the first and last numbers.
  for (const Case& c : {Case{&math(), 36, "B", 2}, Case{&math(), 1, "C", 2}, Case{&math(), 60, "A", 1},
                        Case{&verbal(), 46, "D", 10}, Case{&verbal(), 1, "A", 10}, Case{&verbal(), 85, "D", 13}}) {
    std::vector<std::string> a(static_cast<std::size_t>(c.subject->questions), "-");
    a[static_cast<std::size_t>(c.number - 1)] = c.letter;
    const Tally t = score_answers(*c.subject, a);
    EXPECT_EQ(t.right, 1) << c.number;
    AreaValues expected{};
    expected[static_cast<std::size_t>(c.area)] = 1;
    // Comparing the whole array, with zeros elsewhere, also catches a right answer counted in a
    // second area.
    EXPECT_EQ(t.area_right, expected) << c.number;
  }
}

TEST(RankAreas, PrioritiesFromTheMissedCounts) {
  // Indexed by area, each value is that area's priority, 1 for the most misses. With nothing
  // answered in math, area 2 (20 missed) gets 1, area 6 (11) gets 2 and area 8 (9) gets 3. Areas
  // 5, 11 and 12 tie at 2 misses and take 7, 8 and 9; the empty areas 7, 9 and 10 take 10 to 12.
  const std::vector<int> kMathNone = {4, 1, 6, 5, 7, 2, 10, 3, 11, 12, 8, 9};
  const std::vector<int> kVerbalNone = {2, 14, 9, 8, 12, 15, 13, 3, 6, 1, 7, 4, 5, 10, 11, 16};
  const auto in_order = [](int a) {
    std::vector<int> v;
    for (int k = 1; k <= a; ++k) v.push_back(k);
    return v;
  };
  struct Case {
    const Subject* subject;
    const char* what;
    std::vector<std::string> answers;
    std::vector<int> priorities;
  };
  const std::vector<Case> cases = {
      {&math(), "math, all right", answers(math(), 60, 0), in_order(12)},
      {&math(), "math, nothing answered", answers(math(), 0, 0), kMathNone},
      {&math(), "math, all wrong", answers(math(), 0, 60), kMathNone},
      {&math(), "math, all passed", answers(math(), 0, 0, "P"), kMathNone},
      {&verbal(), "verbal, all right", answers(verbal(), 85, 0), in_order(16)},
      {&verbal(), "verbal, nothing answered", answers(verbal(), 0, 0), kVerbalNone},
      {&verbal(), "verbal, all wrong", answers(verbal(), 0, 85), kVerbalNone},
  };
  for (const auto& c : cases) {
    const Subject& s = *c.subject;
    const Tally t = score_answers(s, c.answers);
    const AreaValues first = rank_areas(s, t.area_total, t.area_right);
    EXPECT_EQ(by_area(s, first), c.priorities) << c.what;
    // A second call on the same tally must give the same order, so the ranking may not depend on
    // anything kept between calls.
    EXPECT_EQ(rank_areas(s, t.area_total, t.area_right), first) << c.what << ": ranking again";
  }
}

TEST(RankAreas, TiesGoToTheLowerAreaAndEmptyAreasComeLast) {
  const Subject& s = math();
  struct Case {
    const char* what;
    std::vector<int> total, right, priorities;
  };
  // Misses are total minus right. An empty area has none, so it ties with areas answered wholly
  // right: in the second case area 12 gets 1 and the others, empty ones included, follow in area
  // order as 2 to 12. In the third, the nine areas with a miss take 1 to 9 and the empty ones 10
  // to 12.
  const std::vector<Case> cases = {
      {"equal misses in areas 3 and 4, area 4 fewer questions",
       {7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 2},
       {7, 20, 0, 1, 2, 11, 0, 9, 0, 0, 2, 2},
       {3, 4, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"one miss in area 12 only",
       {7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 2},
       {7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 1},
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
      {"one miss each: area order, the areas without questions behind",
       {7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 2},
       {6, 19, 2, 3, 1, 10, 0, 8, 0, 0, 1, 1},
       {1, 2, 3, 4, 5, 6, 10, 7, 11, 12, 8, 9}},
  };
  for (const auto& c : cases) {
    AreaValues total{}, right{};
    // The lists start at index 0, so they move up one to put area 1 in slot 1.
    for (std::size_t k = 0; k < c.total.size(); ++k) total[k + 1] = c.total[k], right[k + 1] = c.right[k];
    EXPECT_EQ(by_area(s, rank_areas(s, total, right)), c.priorities) << c.what;
  }
}

TEST(AnyIncorrect, OnlyTheWrongClassCounts) {
  struct Case {
    const Subject* subject;
    const char* what;
    std::vector<std::string> answers;
    bool incorrect;
  };
  // All right but for one entry.
  auto with = [](std::vector<std::string> a, int number, std::string entry) {
    // The table comes in by value, so math_right and verbal_right stay unchanged and calls can be
    // nested.
    a[static_cast<std::size_t>(number - 1)] = std::move(entry);
    return a;
  };
  const auto math_right = answers(math(), 60, 0);
  const auto verbal_right = answers(verbal(), 85, 0);
  // The key of math 60 is A, so "B" there is wrong even as the only miss, at the very end of the
  // table. The empty record likewise sits last in verbal, so the search must reach the final
  // entry.
  const std::vector<Case> cases = {
      {&math(), "all right", answers(math(), 60, 0), false},
      {&math(), "nothing answered", answers(math(), 0, 0), false},
      {&math(), "all passed", answers(math(), 0, 0, "P"), false},
      {&math(), "the last one wrong", with(math_right, 60, "B"), true},
      {&verbal(), "one passed, one unanswered", with(with(verbal_right, 3, "P"), 4, "-"), false},
      {&verbal(), "a lower-case key letter", with(verbal_right, 1, "a"), true},
      {&verbal(), "an empty record", with(verbal_right, 85, ""), true},
  };
  for (const auto& c : cases) EXPECT_EQ(any_incorrect(*c.subject, c.answers), c.incorrect) << c.what;
}

}  // namespace
}  // namespace testtwo
