// REVIEW61: the verbal sections 1 and 4 of Test Two.
#include "review/analysis.h"
#include "review/subject.h"

namespace review {

namespace {

// Analysis numbers 1-45 are section 1 and 46-85 section 4, so key and codes must keep that order:
// number 1 has key A and code 10, Antonyms. Non-empty headings open groups at areas 1, 8, 10 and
// 11. In hundredths, 85 right answers give 85 * 715 + 19500 = 80275, or 802.75, just above
// highest_score.
constexpr Subject kVerbal{
    .questions = 85,
    .areas = 16,
    // Section 1 is the first 45 records of T6A, section 4 the first 40 of
    // T6B; the math records behind them are never read.
    .sections = {{{"SECTION 1", "T6A", 0, 45}, {"SECTION 4", "T6B", 0, 40}}},
    .right_points = 715,
    .wrong_points = -176,
    .offset = 19500,
    .lowest_score = 200,
    .highest_score = 800,
    .key = "ADBECACABBCCEAECACCCAADCEBDAEDADDDCBCCEBBAADEDECBCBDCDBBCDEDDCBBCCDBBDDEACAABBBADCCDD",
    .codes =
        "1010101010101010101010101010100808090908080809080913121314121311121215040104010101070103011010101010"
        "1010101010080908080901050103010404010103131313111311151211121412121113",
    .area_names = {"1. Function", "2. Opposites", "3. Synonyms", "4. Defining Traits", "5. Classification",
                   "6. Part to Whole", "7. Degree of Intensity", "8. Single-Blank", "9. Double-Blank", "10.Antonyms",
                   "11.Main Idea", "12.Specific Detail", "13.Drawing Inferences", "14.Word from Context",
                   "15.Attitude/Tone", "16.Literary Technique"},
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

static_assert(well_formed(kVerbal));
// Catches what well_formed lets through: a mistyped code that still names an area shifts two of
// these counts. They add up to 85; areas 2, 6 and 16 have no questions.
static_assert(area_sizes(kVerbal.codes) ==
              std::array<int, kMaxAreas + 1>{0, 11, 0, 3, 4, 1, 0, 1, 9, 6, 25, 5, 8, 8, 2, 2, 0});
static_assert(kVerbal.title.size() == 38);        // columns 21-58
static_assert(kVerbal.quit_prompt.size() == 31);  // "Quit" from column 20

}  // namespace

// The constant lives as long as the program, so callers such as WalkPages can keep the reference.
const Subject& verbal() { return kVerbal; }

}  // namespace review
