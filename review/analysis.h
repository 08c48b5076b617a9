// The score-analysis programs REVIEW61 (verbal sections 1 and 4) and
// REVIEW62 (math sections 2 and 5): one program over two data sets
// (testtwo::verbal(), testtwo::math()).
#pragma once

#include "runtime/runtime.h"
#include "testtwo/practice.h"
#include "testtwo/question_file.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace review {

// The names of Test Two's layer that the analysis speaks in.
using testtwo::any_incorrect;
using testtwo::AreaValues;
using testtwo::classify;
using testtwo::key_letter;
using testtwo::kMaxAreas;
using testtwo::kMaxQuestions;
using testtwo::Mark;
using testtwo::Place;
using testtwo::place_of;
using testtwo::QuestionTexts;
using testtwo::rank_areas;
using testtwo::score_answers;
using testtwo::Section;
using testtwo::Subject;
using testtwo::Tally;

// The analysis programs open their files as file 2.
inline constexpr int kFile = 2;

// The whole program: reminder, summary, skill areas and incorrect answers
// (with the walks through the questions, walk.h), until it leaves by
// starting REVIEW6 or HUB6. It sets no error trap: a missing or short answer
// file ends it with the platform's report; a question text file that the
// walk cannot read shows its error on the question's page instead.
//
// With a practice runner (the test module's, passed in by the program), P
// and R on the incorrect-answers screen and P on the skill-areas screen
// start a practice run of listed questions; its summary leads back to the
// page it was started from. Without one those keys give the error tone.
void run_analysis(rt::System& sys, const Subject& subject, testtwo::practice::Runner practise = nullptr);

}  // namespace review
