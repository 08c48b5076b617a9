// The walk through the questions of the incorrect-answers screen: "W" for
// the questions answered incorrectly, "S" for the skipped ones (passed or
// unanswered). Each question has two pages: the question as its screen in
// the test module lays it out, with the student's letter and the key letter
// marked, then its explanation panels as Learning Mode shows them. Enter
// pages on, the up arrow back, Esc returns to the list.
#pragma once

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "exam/question_file.h"
#include "review/subject.h"
#include "runtime/runtime.h"

namespace review {

enum class Walk { kMissed, kSkipped };

// The keys of the incorrect-answers screen that start a walk.
inline constexpr rt::KeyBinding<Walk> kWalkKeys[] = {
    {"W", Walk::kMissed, "[W] Walk through the missed questions"},
    {"S", Walk::kSkipped, "[S] The passed and unanswered"},
};

// The tone of a key that means nothing on the analysis screens.
inline void error_tone(rt::System& sys) { sys.tone(100, 0.2); }

// The analysis numbers of a walk, in the order the incorrect-answers
// screen lists its numbers: section by section, increasing.
std::vector<int> walk_numbers(const Subject& subject, std::span<const std::string> answers, Walk walk);

// Where analysis number j of a subject stands in the test module.
struct Place {
  std::string_view pair_code;
  int section = 0;     // as printed: 1, 2, 4, 5
  int in_section = 0;  // the number the student sees
  int pair_wide = 0;   // in its pair, 1..80 or 1..65
  bool verbal = false;
};
Place place_of(const Subject& subject, int j);

// The question text files a walk has read, each at most once a run. A file
// that cannot be read gives its error instead of texts: the analysis sets
// no error trap, so the error is caught here and never ends the program.
class QuestionTexts {
 public:
  struct Group {
    exam::TextTable lines{};
    int error = 0;  // the error number, 0 when read (or empty)
    std::string file;
  };
  const Group& group(rt::System& sys, std::string_view pair_code, int group);
  void clear() { groups_.clear(); }

 private:
  std::map<std::pair<std::string, int>, Group> groups_;
};

// Shows the walk through numbers (not empty) from its first page, and
// returns when Esc is pressed.
void walk_through(rt::System& sys, const Subject& subject, std::span<const std::string> answers,
                  std::span<const int> numbers, QuestionTexts& texts);

}  // namespace review
