// Learning Mode: every letter is judged at once, then the tutoring screen
// with the explanation, the hint and the retry, or the correct answer.
#include "exam/state.h"

namespace exam {

Module::Step Module::feedback() {
  const std::string x = stored_[q_];
  const bool right = x[0] == key_[q_];
  sys_.locate(22, 16);
  sys_.color(11, 0);
  if (right) {
    sys_.print("(" + x + ") Correct!");
    sys_.beep();
  } else {
    sys_.print("(" + x + ") Wrong.");
    sys_.tone(50, 6);
  }
  sys_.color(6, 0);
  draw_time_bar();
  do {
    continue_prompt();
    plain_key_wait();
  } while (escape_used_);

  // The tutoring screen.
  section_header(55);
  question_title();
  lead_block(2);
  if (verbal(q_) && !right) explanation_panel();
  if (right || attempts_ >= kChances) {
    if (verbal(q_)) {
      correct_answer_first();
    } else {
      correct_answer_second();
    }
    return Step::kAfterAnswer;
  }
  hint_panel();
  return Step::kRetryPrompt;
}

Module::Step Module::retry_prompt() {
  // Y sets the question up again after its clock step: no directions, no text
  // loading, and the attempts of this visit kept.
  return ask("Try this question again [Y/N]? ", false, false, true) ? Step::kSetupScreen : Step::kAfterAnswer;
}

}  // namespace exam
