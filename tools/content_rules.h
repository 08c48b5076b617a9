// The fixed facts about Test Two's content files that the checker holds the
// files to: which files each pair has, its answer key, which questions are
// verbal, which are quantitative comparisons, and the limits of the screens
// that show the lines.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace trevanic::content {

// How many characters of each kind of line the test module shows.
inline constexpr int lead_limit = 200;
inline constexpr int choice_limit = 80;  // two rows; more spills onto the next choice
inline constexpr int panel_limit = 240;  // hint, explanation, second solution part
inline constexpr int solution_first_limit = 200;  // the second part starts over its last row
inline constexpr int directions_line_limit = 80;

inline constexpr int lines_per_question = 12;
inline constexpr int questions_per_group = 5;
inline constexpr int lines_per_group = lines_per_question * questions_per_group;
inline constexpr int lines_per_page = 9;

// The only choice lines a quantitative comparison may have, A to D; its E is empty.
inline constexpr std::array<std::string_view, 4> comparison_choices{
    "(A) Column A is greater.",
    "(B) Column B is greater.",
    "(C) The two columns are equal.",
    "(D) The facts given are not enough to decide.",
};

// A block's directions: shown before its first question, read from
// "MESS" + pair code + number.
struct Directions {
    int first_question;
    int number;
};

struct Pair {
    std::string_view code;
    int questions;
    int verbal_last;  // questions 1..verbal_last are verbal, the rest math
    std::string_view key;  // letter i is the key of pair-wide question i
    int comparison_first;  // quantitative comparisons; 0, 0 when the pair has none
    int comparison_last;
    int max_pages;  // pages the module's page table holds
    std::span<const Directions> directions;

    [[nodiscard]] constexpr int groups() const { return questions / questions_per_group; }
    [[nodiscard]] constexpr bool verbal(int q) const { return q <= verbal_last; }
    [[nodiscard]] constexpr bool comparison(int q) const {
        return q >= comparison_first && q <= comparison_last;
    }
    [[nodiscard]] constexpr char key_letter(int q) const { return key[static_cast<std::size_t>(q - 1)]; }
};

inline constexpr std::array<Directions, 7> directions_6a{{
    {1, 9}, {16, 5}, {26, 7}, {36, 10}, {46, 21}, {53, 22}, {73, 23},
}};
inline constexpr std::array<Directions, 5> directions_6b{{
    {1, 9}, {11, 5}, {16, 10}, {26, 7}, {41, 21},
}};

inline constexpr std::array<Pair, 2> pairs{{
    {"6A", 80, 45, "ADBECACABBCCEAECACCCAADCEBDAEDADDDCBCCEBBAADECBBBEDBBADCDBDCCCCCBDCCACCCBCECADAD",
     53, 72, 6, directions_6a},
    {"6B", 65, 40, "DECBCBDCDBBCDEDDCBBCCDBBDDEACAABBBADCCDDBCCEECDECBCCADEEADCDEBACA",
     0, 0, 10, directions_6b},
}};

// The tables above must agree with themselves: a full key of capitals A to E,
// whole groups that never straddle the two sections, keys of comparisons
// within A to D, and one directions file at the start of each section.
constexpr bool consistent(const Pair& pair) {
    if (pair.key.size() != static_cast<std::size_t>(pair.questions)) return false;
    if (pair.questions % questions_per_group != 0 || pair.verbal_last % questions_per_group != 0) return false;
    for (char letter : pair.key) {
        if (letter < 'A' || letter > 'E') return false;
    }
    for (int q = pair.comparison_first; q >= 1 && q <= pair.comparison_last; ++q) {
        if (pair.verbal(q) || pair.key_letter(q) == 'E') return false;
    }
    bool first_section = false;
    bool second_section = false;
    for (const Directions& d : pair.directions) {
        first_section = first_section || d.first_question == 1;
        second_section = second_section || d.first_question == pair.verbal_last + 1;
    }
    return first_section && second_section;
}
static_assert(consistent(pairs[0]) && consistent(pairs[1]));

}  // namespace trevanic::content
