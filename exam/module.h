// The test module EXAM6A / EXAM6B: one program, built with the data set of
// its pair of sections.
#pragma once

namespace rt {
class System;
}

namespace exam {

struct PairData;

// Sections 1 and 2 of Test Two.
const PairData& pair_6a();
// Sections 4 and 5 of Test Two.
const PairData& pair_6b();

// The whole program: start-up, module menu, mode choice, the sections. It
// ends by starting HUB6, or on the error screen.
void run_module(rt::System& sys, const PairData& pair);

}  // namespace exam
