// The test module EXAM6A / EXAM6B: one program, built with the data set of
// its pair of sections (testtwo::pair_6a(), testtwo::pair_6b()).
#pragma once

#include "testtwo/pairs.h"

namespace rt {
class System;
}

namespace exam {

using testtwo::PairData;

// The whole program: start-up, module menu, mode choice, the sections. It
// ends by starting HUB6, or on the error screen.
void run_module(rt::System& sys, const PairData& pair);

}  // namespace exam
