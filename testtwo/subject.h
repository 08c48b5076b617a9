// The data set of one score-analysis program. REVIEW61 (verbal) and
// REVIEW62 (math) are the same program over two of these; each subject's
// screen values live in its own source (verbal.cpp, math.cpp), its questions
// come from Test Two's facts.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "facts/test_two.h"

namespace testtwo {

// Room in the tables for the larger subject.
inline constexpr int kMaxQuestions = std::max(test_two::kVerbal.questions, test_two::kMath.questions);
inline constexpr int kMaxAreas = std::max(test_two::kVerbal.areas, test_two::kMath.areas);

// One section of the subject: its pair (the answer file "T" + pair code), its
// number for the label ("SECTION 2"), the records of the other subject in
// front of it and its questions, read as that many records.
using Section = test_two::AnalysisSection;

struct Subject {
  int questions;  // N, the analysis numbers 1..N
  int areas;      // A, the skill-area codes 1..A
  // In analysis order: analysis numbers 1..count of the first section, then
  // those of the second.
  std::array<Section, 2> sections;

  // Points, in hundredths, so that the scaled score is exact.
  int right_points;  // per right answer
  int wrong_points;  // per wrong answer (negative)
  int offset;        // added before the conversion
  int lowest_score;
  int highest_score;

  std::string_view key;    // N letters, letter i the right answer of number i
  std::string_view codes;  // 2N digits, the skill area of number i at 2i-1, 2i
  // Index k-1 for area k.
  std::span<const std::string_view> area_names;
  std::array<std::string_view, kMaxAreas> headings;  // "" opens no group
  // Math has one group, drawn as a plain rule rather than a heading text.
  bool headings_as_rules;

  std::string_view title;
  int title_col;
  int reminder_col;
  std::array<int, 7> reminder_rows;
  int short_legend_col;
  int quit_col;
  std::string_view quit_prompt;
};

// The skill-area code of analysis number i (1-based): two decimal digits.
constexpr int area_code(std::string_view codes, int i) {
  const auto digit = [&](int pos) { return codes[static_cast<std::size_t>(pos)] - '0'; };
  return digit(2 * i - 2) * 10 + digit(2 * i - 1);
}

// What the screens need of a data set beyond the checks of Test Two's
// facts: room in the tables, a name for every area, and a heading that opens
// the first group.
constexpr bool well_formed(const Subject& s) {
  if (s.questions < 1 || s.questions > kMaxQuestions || s.areas < 1 || s.areas > kMaxAreas) return false;
  if (static_cast<int>(s.area_names.size()) != s.areas) return false;
  for (std::string_view name : s.area_names)
    if (name.empty()) return false;
  return !s.headings[0].empty();
}

// The verbal sections 1 and 4 (REVIEW61) and the math sections 2 and 5
// (REVIEW62).
const Subject& verbal();
const Subject& math();

}  // namespace testtwo
