// The walk through the questions of the incorrect-answers screen: "W" for
// the questions answered incorrectly, "S" for the skipped ones (passed or
// unanswered). Each question has two pages: the question as its screen in
// the test module lays it out, with the student's letter and the key letter
// marked, then its explanation panels as Learning Mode shows them. Enter
// pages on, the up arrow back, Esc returns to the list.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "review/analysis.h"
#include "runtime/runtime.h"

namespace review {

enum class Walk { kMissed, kSkipped };

// The keys of the incorrect-answers screen that start a walk.
inline constexpr rt::KeyBinding<Walk> kWalkKeys[] = {
    {"W", Walk::kMissed, "[W] Walk the missed questions"},
    {"S", Walk::kSkipped, "[S] The passed and unanswered"},
};

// The tone of a key that means nothing on the analysis screens.
using rt::error_tone;

// The analysis numbers of a walk, in the order the incorrect-answers
// screen lists its numbers: section by section, increasing.
std::vector<int> walk_numbers(const Subject& subject, std::span<const std::string> answers, Walk walk);

// Shows the walk through numbers (not empty) from its first page, and
// returns when Esc is pressed.
void walk_through(rt::System& sys, const Subject& subject, std::span<const std::string> answers,
                  std::span<const int> numbers, QuestionTexts& texts);

}  // namespace review
