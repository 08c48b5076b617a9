// The data set of one score-analysis program. REVIEW61 (verbal) and
// REVIEW62 (math) are the same program over two of these; each subject's
// values live in its own source (verbal.cpp, math.cpp).
#pragma once

#include <array>
#include <string_view>

namespace review {

// Room in the tables for the larger subject (verbal: 85 questions, 16 areas).
inline constexpr int kMaxQuestions = 85;
inline constexpr int kMaxAreas = 16;

// One section of the subject: where its records lie in the answer files and
// how the incorrect-answers screen labels it.
struct Section {
  std::string_view label;  // "SECTION 2"
  std::string_view file;   // the answer file of its pair, "T6A"
  int skip;                // records of the other subject in front of it
  int count;               // its questions, read as that many records
};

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
  std::array<std::string_view, kMaxAreas> area_names;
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

// Questions per area code, index 0 unused: what the TOTAL column always shows.
constexpr std::array<int, kMaxAreas + 1> area_sizes(std::string_view codes) {
  std::array<int, kMaxAreas + 1> sizes{};
  for (int i = 1; 2 * i <= static_cast<int>(codes.size()); ++i) {
    const int code = area_code(codes, i);
    if (code >= 0 && code <= kMaxAreas) ++sizes[static_cast<std::size_t>(code)];
  }
  return sizes;
}

// Checks a data set can be built at all: every count in room, the key all
// capital letters A-E, every code digit a digit naming an area 1..A, and
// the two sections making up the N questions.
constexpr bool well_formed(const Subject& s) {
  if (s.questions < 1 || s.questions > kMaxQuestions || s.areas < 1 || s.areas > kMaxAreas) return false;
  if (static_cast<int>(s.key.size()) != s.questions) return false;
  if (static_cast<int>(s.codes.size()) != 2 * s.questions) return false;
  if (s.sections[0].count + s.sections[1].count != s.questions) return false;
  for (char c : s.key)
    if (c < 'A' || c > 'E') return false;
  for (char c : s.codes)
    if (c < '0' || c > '9') return false;
  for (int i = 1; i <= s.questions; ++i) {
    const int code = area_code(s.codes, i);
    if (code < 1 || code > s.areas) return false;
  }
  for (int k = 0; k < s.areas; ++k)
    if (s.area_names[static_cast<std::size_t>(k)].empty()) return false;
  return !s.headings[0].empty();  // the first area opens the first group
}

}  // namespace review
