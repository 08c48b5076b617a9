/*
 * Turns a subject's stored answers into counts, a scaled score and study priorities, keeping no
 * state between calls. classify judges one entry against its key letter; score_answers applies it
 * to analysis numbers 1..N and passes the totals to scaled_score. The area counts it returns are
 * the input of rank_areas. Callers must supply at least N answers, since the indexing is
 * unchecked.
 */
#include "testtwo/scoring.h"

#include <algorithm>

#include "testtwo/pairs.h"

namespace testtwo {

namespace {

// Hundredths of a point per step of the scaled score (ten points).
constexpr int kHundredthsPerTen = 1000;

// Rounds toward minus infinity where C++ division cuts toward zero: -1500 by 1000 gives -2, not
// -1.
int floor_div(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

Mark classify(std::string_view entry, std::string_view key) {
  if (entry == key) return Mark::kRight;
  if (entry == "P" || entry == "-") return Mark::kSkipped;
  return Mark::kWrong;
}

std::string_view key_letter(const Subject& subject, int i) {
  return subject.key.substr(static_cast<std::size_t>(i - 1), 1);
}

int scaled_score(const Subject& subject, int right, int wrong) {
  const int hundredths = subject.right_points * right + subject.wrong_points * wrong + subject.offset;
  const int score = floor_div(hundredths, kHundredthsPerTen) * 10;
  return std::min(std::max(score, subject.lowest_score), subject.highest_score);
}

Tally score_answers(const Subject& subject, std::span<const std::string> answers) {
  Tally t;
  for (int i = 1; i <= subject.questions; ++i) {
    const auto code = static_cast<std::size_t>(area_code(subject.codes, i));
    ++t.area_total[code];
    switch (classify(answers[static_cast<std::size_t>(i - 1)], key_letter(subject, i))) {
      case Mark::kRight:
        ++t.right;
        ++t.area_right[code];
        break;
      case Mark::kWrong:
        ++t.wrong;
        break;
      // Earns no points, but area_total has already grown, so rank_areas counts a skip as missed.
      case Mark::kSkipped:
        break;
    }
  }
  t.scaled = scaled_score(subject, t.right, t.wrong);
  return t;
}

AreaValues rank_areas(const Subject& subject, const AreaValues& area_total, const AreaValues& area_right) {
  AreaValues missed{};
  for (int k = 1; k <= subject.areas; ++k) {
    const auto a = static_cast<std::size_t>(k);
    missed[a] = area_total[a] - area_right[a];
  }
  AreaValues priority{};
  for (int p = 1; p <= subject.areas; ++p) {
    // Below any real count, so an area with nothing missed can still be picked: 2, 5 and 5 missed
    // in areas 1 to 3 yield priorities 3, 1 and 2.
    int best_value = -1;
    std::size_t best = 1;
    for (int k = 1; k <= subject.areas; ++k) {
      const auto a = static_cast<std::size_t>(k);
      if (missed[a] > best_value) {  // strictly: ties go to the lower area
        best_value = missed[a];
        best = a;
      }
    }
    priority[best] = p;
    missed[best] = -1;  // never wins again
  }
  return priority;
}

bool any_incorrect(const Subject& subject, std::span<const std::string> answers) {
  for (int i = 1; i <= subject.questions; ++i)
    if (classify(answers[static_cast<std::size_t>(i - 1)], key_letter(subject, i)) == Mark::kWrong) return true;
  return false;
}

Place place_of(const Subject& subject, int j) {
  int first = 1;
  for (const Section& sec : subject.sections) {
    if (j < first + sec.count) {
      const int n = j - first + 1;
      // Steps over the other subject's records in front: with a skip of 40, the third question is
      // pair-wide 43.
      const int q = sec.skip + n;
      return {sec.pair_code, sec.number, n, q, q <= pair_of(sec.pair_code).first_section_last};
    }
    first += sec.count;
  }
  return {};
}

}  // namespace testtwo
