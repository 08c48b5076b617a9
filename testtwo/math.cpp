// REVIEW62: the math sections 2 and 5 of Test Two.
#include "testtwo/subject.h"

namespace testtwo {

namespace {

constexpr Subject kMath{
    .questions = test_two::kMath.questions,
    .areas = test_two::kMath.areas,
    .sections = test_two::kMath.sections,
    .right_points = 1000,
    .wrong_points = -250,
    .offset = 26000,
    .lowest_score = 200,
    .highest_score = 800,
    .key = test_two::kMath.key,
    .codes = test_two::kMath.codes,
    .area_names = test_two::kMath.area_names,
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
static_assert(kMath.title.size() == 36);        // columns 22-57
static_assert(kMath.quit_prompt.size() == 32);  // "Quit" from column 22

}  // namespace

const Subject& math() { return kMath; }

}  // namespace testtwo
