// EXAM6B: sections 4 (verbal) and 5 (math) of Test Two.
#include "testtwo/pairs.h"

namespace testtwo {

namespace {

constexpr PairData k6B = pair_data(test_two::k6B, "Section");

}  // namespace

const PairData& pair_6b() { return k6B; }

const PairData& pair_of(std::string_view code) { return code == pair_6a().code ? pair_6a() : pair_6b(); }

}  // namespace testtwo
