// EXAM6B: sections 4 (verbal) and 5 (math) of Test Two.
#include "exam/module.h"
#include "exam/pair_data.h"

namespace exam {

namespace {

constexpr PairData k6B = pair_data(test_two::k6B, "Section");

}  // namespace

const PairData& pair_6b() { return k6B; }

}  // namespace exam
