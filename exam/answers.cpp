// The answer file "T" + pair code: one record per question, in pair-wide
// order; "-" not answered, "P" passed, or the capital letter given.
#include "exam/state.h"

namespace exam {

void Module::load() {
  // Until the load has finished, the stored answers are no copy of anything
  // that may be written back.
  loaded_ = false;
  sys_.open(1, answer_file_, rt::FileMode::kInput);
  // An empty file loads nothing: the stored answers keep what they held.
  if (!sys_.at_end(1)) {
    for (int q = 1; q <= pair_.question_count; ++q) stored_[q] = sys_.read_field(1);
  }
  sys_.close(1);
  loaded_ = true;
}

void Module::save() {
  if (!may_save()) return;
  saving_ = true;
  sys_.open(1, answer_file_, rt::FileMode::kOutput);
  for (int q = 1; q <= pair_.question_count; ++q) {
    const std::string& record = first_attempt_[q].empty() ? stored_[q] : first_attempt_[q];
    // A question that holds nothing (an empty file was loaded and it was
    // not answered) is written as not answered: the score analysis would
    // count an empty line as a wrong answer.
    sys_.write_line(1, record.empty() ? "-" : record);
  }
  sys_.close(1);
  saving_ = false;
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
