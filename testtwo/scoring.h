// Scoring of one subject's answers: right, wrong and skipped, the scaled
// score and the per-area counts, and the ranking of the areas into
// priorities. Pure functions over the data set and the answer table.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "testtwo/subject.h"

namespace testtwo {

enum class Mark { kRight, kSkipped, kWrong };

// Right when the entry equals the key letter exactly (so "c" is not "C"),
// skipped for "P" and "-", wrong for anything else, empty and long included.
Mark classify(std::string_view entry, std::string_view key_letter);

// Indexed by area code 1..A; index 0 is never used.
using AreaValues = std::array<int, kMaxAreas + 1>;

struct Tally {
  int right = 0;
  int wrong = 0;
  int scaled = 0;
  AreaValues area_total{};
  AreaValues area_right{};
};

// 10 x INT((raw + offset) / 10), held to the lowest and highest score, where
// raw is points per right x right + points per wrong x wrong. Worked in whole
// hundredths: in single precision 7.15 and -1.76 are inexact, and a sum that
// should land on a whole ten (verbal 60 right, 25 wrong: 580) falls just
// short and loses ten points.
int scaled_score(const Subject& subject, int right, int wrong);

// answers holds analysis numbers 1..N at index 0..N-1.
Tally score_answers(const Subject& subject, std::span<const std::string> answers);

// Priorities by area code: the most missed questions (wrong or skipped)
// first, equal counts in area order, so areas without questions come last.
AreaValues rank_areas(const Subject& subject, const AreaValues& area_total, const AreaValues& area_right);

// Whether any question of 1..N is in the wrong class.
bool any_incorrect(const Subject& subject, std::span<const std::string> answers);

// Key letter of analysis number i (1-based), as the one-letter text the
// answers are compared with.
std::string_view key_letter(const Subject& subject, int i);

// Where analysis number j of a subject stands in its pair.
struct Place {
  std::string_view pair_code;
  int section = 0;     // as printed: 1, 2, 4, 5
  int in_section = 0;  // the number the student sees
  int pair_wide = 0;   // in its pair, 1..80 or 1..65
  bool verbal = false;
};
Place place_of(const Subject& subject, int j);

}  // namespace testtwo
