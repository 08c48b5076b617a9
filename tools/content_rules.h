// What the checker holds Test Two's content files to: the facts of the test
// (which files each pair has, its answer key, which questions are verbal,
// which are quantitative comparisons) and the limits of the screens that
// show the lines.
#pragma once

#include <array>
#include <string_view>

#include "facts/test_two.h"

namespace trevanic::content {

// How many characters of each kind of line the test module shows.
inline constexpr int lead_limit = 200;
inline constexpr int choice_limit = 80;           // two rows, above the next choice (E: above the pass line)
inline constexpr int panel_limit = 240;           // hint, explanation, second solution part
inline constexpr int solution_first_limit = 200;  // the second part starts over its last row
inline constexpr int directions_line_limit = 80;
// Characters of a line on one row of the question screen.
inline constexpr std::size_t piece_width = 40;

inline constexpr int lines_per_question = test_two::kLinesPerQuestion;
inline constexpr int questions_per_group = test_two::kGroupSize;
inline constexpr int lines_per_group = lines_per_question * questions_per_group;
inline constexpr int lines_per_page = test_two::kLinesPerPage;

// The only choice lines a quantitative comparison may have, A to D; its E is empty.
inline constexpr std::array<std::string_view, 4> comparison_choices{
    "(A) Column A is greater.",
    "(B) Column B is greater.",
    "(C) The two columns are equal.",
    "(D) The facts are not enough to decide.",
};

// Test Two's pairs as the checker reads them.
using test_two::Block;
using test_two::Pair;
inline constexpr const auto& pairs = test_two::kPairs;

constexpr bool verbal(const Pair& pair, int q) { return pair.subject(q) == test_two::Subject::kVerbal; }
constexpr bool comparison(const Pair& pair, int q) { return pair.kind(q) == test_two::Kind::kQuantitativeComparison; }

}  // namespace trevanic::content
