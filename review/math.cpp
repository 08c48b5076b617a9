// REVIEW62: the math sections 2 and 5 of Test Two.
#include "review/analysis.h"
#include "review/subject.h"

namespace review {

namespace {

constexpr Subject kMath{
    .questions = 60,
    .areas = 12,
    // Section 2 follows the 45 verbal records of T6A, section 5 the 40 of
    // T6B; those are read only to pass over them.
    .sections = {{{"SECTION 2", "T6A", 45, 35}, {"SECTION 5", "T6B", 40, 25}}},
    .right_points = 1000,
    .wrong_points = -250,
    .offset = 26000,
    .lowest_score = 200,
    .highest_score = 800,
    .key = "CBBBEDBBADCDBDCCCCCBDCCACCCBCECADADBCCEECDECBCCADEEADCDEBACA",
    .codes =
        "020402010204110202020101011212020808050101080808080808020606060202060602030602020411050206020802020606"
        "040306030202020601",
    .area_names = {"1. Basic Operations", "2. Algebraic Operations", "3. Using Algebra", "4. Fractions",
                   "5. Decimals & Percents", "6. Verbal Problems", "7. Ratio & Proportion", "8. Geometry",
                   "9. Coordinate Geometry", "10.Inequalities", "11.Data Interpretation", "12.Roots and Radicals", "",
                   "", "", ""},
    // One group over all areas, shown as a rule of 40 "-".
    .headings = {" ", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    .headings_as_rules = true,
    .title = " Your Score Analysis: Math Test Two ",
    .title_col = 22,
    .reminder_col = 22,
    .reminder_rows = {4, 6, 8, 10, 13, 15, 17},
    .short_legend_col = 18,
    .quit_col = 5,
    .quit_prompt = "       Quit to main menu [Y/N]? ",
};

static_assert(well_formed(kMath));
static_assert(area_sizes(kMath.codes) ==
              std::array<int, kMaxAreas + 1>{0, 7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 2, 0, 0, 0, 0});
static_assert(kMath.title.size() == 36);        // columns 22-57
static_assert(kMath.quit_prompt.size() == 32);  // "Quit" from column 22

}  // namespace

const Subject& math() { return kMath; }

}  // namespace review
