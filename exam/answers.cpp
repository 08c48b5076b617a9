// The answer sheet and its file.
#include <algorithm>

#include "exam/answer_sheet.h"

namespace exam {

AnswerSheet::AnswerSheet(rt::System& sys, const testtwo::PairData& pair)
    : sys_(sys),
      pair_(pair),
      file_(testtwo::answer_file_name(pair.code)),
      stored_(static_cast<std::size_t>(pair.question_count) + 1),
      first_attempt_(static_cast<std::size_t>(pair.question_count) + 1),
      tried_(static_cast<std::size_t>(pair.question_count) + 1),
      marked_(static_cast<std::size_t>(pair.question_count) + 1),
      struck_(static_cast<std::size_t>(pair.question_count) + 1) {}

void AnswerSheet::load() {
  // Until the load has finished, the stored answers are no copy of anything
  // that may be written back.
  loaded_ = false;
  sys_.open(1, file_, rt::FileMode::kInput);
  const std::vector<std::string> records = testtwo::read_answer_records(sys_, 1, pair_.question_count);
  std::copy(records.begin(), records.end(), stored_.begin() + 1);
  sys_.close(1);
  loaded_ = true;
}

void AnswerSheet::save() {
  if (!may_save()) return;
  saving_ = true;
  sys_.open(1, file_, rt::FileMode::kOutput);
  // A question that holds nothing (an empty file was loaded and it was not
  // answered) is written as not answered: the score analysis would count an
  // empty line as a wrong answer.
  for (int q = 1; q <= pair_.question_count; ++q) sys_.write_line(1, saved_record(q));
  sys_.close(1);
  saving_ = false;
  unsaved_ = false;
}

void AnswerSheet::check_saving() {
  if (practice_) return;
  // Nothing may be written from the error screen of this check either.
  saving_ = true;
  sys_.open(1, file_, rt::FileMode::kOutput);
  sys_.discard(1);
  saving_ = false;
}

testtwo::history::Kept AnswerSheet::keep_for_new_attempt() {
  if (practice_) return {};
  last_kept_ = testtwo::history::keep(sys_.folder(), pair_.code, stored_, answers_time_factor_);
  return last_kept_;
}

testtwo::history::Kept AnswerSheet::history_state() const {
  return last_kept_.ok() ? testtwo::history::look(sys_.folder()) : last_kept_;
}

void AnswerSheet::erase(const std::function<void()>& click) {
  for (int q = 1; q <= pair_.question_count; ++q) {
    click();
    stored_[q].assign(1, '-');  // (a plain = "-" trips a false -Wrestrict in GCC 12)
  }
  save();
}

bool AnswerSheet::answers_exist() const {
  for (int q = 1; q <= pair_.question_count; ++q)
    if (stored_[q] != "-") return true;
  return false;
}

bool AnswerSheet::holds_answers() const {
  for (int q = 1; q <= pair_.question_count; ++q)
    if (!stored_[q].empty() && stored_[q] != "-") return true;
  return false;
}

const std::string& AnswerSheet::saved_record(int q) const {
  static const std::string kNotAnswered = "-";
  const std::string& r = first_attempt_[q].empty() ? stored_[q] : first_attempt_[q];
  return r.empty() ? kNotAnswered : r;
}

void AnswerSheet::record(int q, const std::string& letter, bool first_of_learning) {
  const std::string& old = stored_[q];
  if (!old.empty()) mark_tried(q, letter_code(static_cast<unsigned char>(old[0])));
  mark_tried(q, letter_code(static_cast<unsigned char>(letter[0])));
  const std::string before = saved_record(q);
  if (first_of_learning) first_attempt_[q] = letter;
  stored_[q] = letter;
  // Saved before the next key wait.
  if (saved_record(q) != before) unsaved_ = true;
}

void AnswerSheet::forget_tries() {
  for (auto& letters : tried_) letters.fill(false);
}

void AnswerSheet::start_practice() {
  practice_ = true;
  loaded_ = false;
  for (std::string& r : stored_) r.assign(1, '-');
  forget_tries();
  forget_first_attempts();
}

void AnswerSheet::forget_first_attempts() {
  for (std::string& a : first_attempt_) a.clear();
}

}  // namespace exam
