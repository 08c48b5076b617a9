// The score-analysis programs REVIEW61 (verbal sections 1 and 4) and
// REVIEW62 (math sections 2 and 5): one program over two data sets.
#pragma once

#include "runtime/runtime.h"

namespace review {

struct Subject;

const Subject& verbal();
const Subject& math();

// The whole program: reminder, summary, skill areas and incorrect answers
// (with the walks through the questions, walk.h), until it leaves by
// starting REVIEW6 or HUB6. It sets no error trap: a missing or short answer
// file ends it with the platform's report; a question text file that the
// walk cannot read shows its error on the question's page instead.
void run_analysis(rt::System& sys, const Subject& subject);

}  // namespace review
