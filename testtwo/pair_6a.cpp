// EXAM6A: sections 1 (verbal) and 2 (math) of Test Two.
#include "testtwo/pairs.h"

namespace testtwo {

namespace {

constexpr PairData k6A = pair_data(test_two::k6A, " Section");

static_assert(k6A.section_word.size() == 8);  // brings its own leading blank

}  // namespace

const PairData& pair_6a() { return k6A; }

}  // namespace testtwo
