// EXAM6A: sections 1 (verbal) and 2 (math) of Test Two.
#include "exam/module.h"
#include "exam/pair_data.h"

namespace exam {

namespace {

constexpr Block kBlocks6A[] = {
    {1, 15, 25, 9},    // section 1, questions 1-15
    {16, 25, 30, 5},   // 16-25
    {26, 35, 60, 7},   // 26-35
    {36, 45, 40, 10},  // 36-45
    {46, 52, 70, 21},  // section 2, questions 1-7
    {53, 72, 35, 22},  // 8-27: A to D only
    {73, 80, 70, 23},  // 28-35
};

constexpr PairData k6A{
    .code = "6A",
    .test_name = "Test Two",
    .section_word = " Section",
    .question_count = 80,
    .first_section = 1,
    .second_section = 2,
    .first_section_last = 45,
    .restricted_first = 53,
    .restricted_last = 72,
    .answer_key = "ADBECACABBCCEAECACCCAADCEBDAEDADDDCBCCEBBAADECBBBEDBBADCDBDCCCCCBDCCACCCBCECADAD",
    .blocks = kBlocks6A,
};

static_assert(well_formed(k6A));
static_assert(std::size(kBlocks6A) == 7);
static_assert(k6A.answer_key.size() == 80);
static_assert(k6A.section_word.size() == 8);  // brings its own leading blank

}  // namespace

const PairData& pair_6a() { return k6A; }

}  // namespace exam
