// The answer file "T" + pair code: one record per question, in pair-wide
// order; "-" not answered, "P" passed, or the capital letter given.
#include <algorithm>

#include "exam/state.h"
#include "testtwo/history.h"

namespace exam {

void Module::load() {
  // Until the load has finished, the stored answers are no copy of anything
  // that may be written back.
  loaded_ = false;
  sys_.open(1, answer_file_, rt::FileMode::kInput);
  // An empty file loads nothing: the stored answers keep what they held.
  const std::vector<std::string> records = testtwo::read_answer_records(sys_, 1, pair_.question_count);
  std::copy(records.begin(), records.end(), stored_.begin() + 1);
  sys_.close(1);
  loaded_ = true;
}

void Module::save() {
  if (!may_save()) return;
  if (history_due_) {
    testtwo::history::keep_at_first_key(sys_.folder(), pair_.code, *history_due_);
    history_due_.reset();
  }
  saving_ = true;
  sys_.open(1, answer_file_, rt::FileMode::kOutput);
  // A question that holds nothing (an empty file was loaded and it was not
  // answered) is written as not answered: the score analysis would count an
  // empty line as a wrong answer.
  for (int q = 1; q <= pair_.question_count; ++q) sys_.write_line(1, saved_record(q));
  sys_.close(1);
  saving_ = false;
  unsaved_ = false;
}

// Drawn first, then saved: the student sees what the key did at once, and
// a kill at any moment loses at most the key being handled.
void Module::keep_answers() {
  if (!unsaved_ || in_error_screen_ || !may_save()) return;
  sys_.present();
  // After an error screen whose retry went through, the screen the student
  // was on comes back: the key wait that follows draws only part of it.
  const int screens = error_screens_;
  const rt::Screen shown = sys_.screen();
  save();
  if (error_screens_ != screens) restore_screen(shown);
}

void Module::check_saving() {
  const int screens = error_screens_;
  const rt::Screen shown = sys_.screen();
  // Nothing may be written from the error screen of this check either.
  saving_ = true;
  sys_.open(1, answer_file_, rt::FileMode::kOutput);
  sys_.discard(1);
  saving_ = false;
  if (error_screens_ != screens) restore_screen(shown);
}

void Module::erase() {
  for (int q = 1; q <= pair_.question_count; ++q) {
    sys_.tone(50, 0.1);
    stored_[q].assign(1, '-');  // (a plain = "-" trips a false -Wrestrict in GCC 12)
  }
  save();
}

bool Module::answers_exist() const {
  for (int q = 1; q <= pair_.question_count; ++q)
    if (stored_[q] != "-") return true;
  return false;
}

}  // namespace exam
