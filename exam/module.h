// The test module EXAM6A / EXAM6B: one program, built with the data set of
// its pair of sections (testtwo::pair_6a(), testtwo::pair_6b()).
#pragma once

#include <span>
#include <vector>

#include "testtwo/pairs.h"
#include "testtwo/practice.h"

namespace rt {
class System;
}

namespace exam {

using testtwo::PairData;

// The whole program: start-up, module menu, mode choice, the sections. It
// ends by starting HUB6, or on the error screen.
void run_module(rt::System& sys, const PairData& pair);

// A practice run of the listed questions (each of either pair), one after
// another with Learning Mode's screens, and how each ended; it returns to
// its caller, after the last question or when Esc and Y end it early. No
// answer file or clock file is written, and the history keeps nothing.
std::vector<testtwo::practice::Ended> practise(rt::System& sys, std::span<const testtwo::practice::Item> items);

}  // namespace exam
