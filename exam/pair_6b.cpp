// EXAM6B: sections 4 (verbal) and 5 (math) of Test Two.
#include "exam/module.h"
#include "exam/pair_data.h"

namespace exam {

namespace {

constexpr Block kBlocks6B[] = {
    {1, 10, 25, 9},    // section 4, questions 1-10
    {11, 15, 30, 5},   // 11-15
    {16, 25, 40, 10},  // 16-25
    {26, 40, 60, 7},   // 26-40
    {41, 65, 70, 21},  // section 5, questions 1-25
};

constexpr PairData k6B{
    .code = "6B",
    .test_name = "Test Two",
    .section_word = "Section",
    .question_count = 65,
    .first_section = 4,
    .second_section = 5,
    .first_section_last = 40,
    // Every question of this pair accepts all five letters.
    .restricted_first = 1,
    .restricted_last = 0,
    .answer_key = "DECBCBDCDBBCDEDDCBBCCDBBDDEACAABBBADCCDDBCCEECDECBCCADEEADCDEBACA",
    .blocks = kBlocks6B,
};

static_assert(well_formed(k6B));
static_assert(std::size(kBlocks6B) == 5);
static_assert(k6B.answer_key.size() == 65);
static_assert(k6B.restricted_first > k6B.restricted_last);

}  // namespace

const PairData& pair_6b() { return k6B; }

}  // namespace exam
