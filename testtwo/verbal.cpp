// REVIEW61: the verbal sections 1 and 4 of Test Two.
#include "testtwo/subject.h"

namespace testtwo {

namespace {

// With nothing right or wrong the offset alone leaves 19500 hundredths, 190 after flooring, which
// lowest_score lifts to 200. A heading stands at the index of the area that opens its group, so
// the four here start at areas 1, 8, 10 and 11.
constexpr Subject kVerbal{
    .questions = test_two::kVerbal.questions,
    .areas = test_two::kVerbal.areas,
    .sections = test_two::kVerbal.sections,
    .right_points = 715,
    .wrong_points = -176,
    .offset = 19500,
    .lowest_score = 200,
    .highest_score = 800,
    .key = test_two::kVerbal.key,
    .codes = test_two::kVerbal.codes,
    .area_names = test_two::kVerbal.area_names,
    .headings = {"Analogies", "", "", "", "", "", "", "Sentence Completion", "", "Vocabulary", "Reading Comprehension",
                 "", "", "", "", ""},
    .headings_as_rules = false,
    .title = " Your Score Analysis: Verbal Test Two ",
    .title_col = 21,
    .reminder_col = 21,
    .reminder_rows = {5, 7, 9, 11, 14, 16, 18},
    .short_legend_col = 16,
    .quit_col = 4,
    .quit_prompt = "      Quit to main menu [Y/N]? ",
};

// Checked while compiling, so an unnamed area or an empty first heading stops the build.
static_assert(well_formed(kVerbal));
static_assert(kVerbal.title.size() == 38);        // columns 21-58
static_assert(kVerbal.quit_prompt.size() == 31);  // "Quit" from column 20

}  // namespace

const Subject& verbal() { return kVerbal; }

}  // namespace testtwo
