// The question loop: section passes, question set-up, the answer wait with
// its clock row, answer recording, the after-answer wait with its
// navigation, and the section ends.
#include "exam/state.h"

namespace exam {

namespace {

const std::string kEscKey(1, rt::key::kEsc);
const std::string kEnterKey(1, rt::key::kEnter);

bool is_digit(const std::string& k) { return k.size() == 1 && k[0] >= '0' && k[0] <= '9'; }

bool is_answer_letter(const std::string& k) { return k.size() == 1 && ((k[0] >= 'A' && k[0] <= 'E') || k[0] == 'P'); }

}  // namespace

bool Module::accepted(const std::string& letter, int q) const {
  if (letter == "E" && q >= pair_.restricted_first && q <= pair_.restricted_last) return false;
  return is_answer_letter(letter);
}

bool Module::passed(int t) const { return stored_[t] == "P" || stored_[t] == "-"; }

Module::Step Module::section_pass() {
  changed_in_pass_ = false;
  q_ = section_first_;
  return Step::kSetup;
}

Module::Step Module::setup() {
  // The place within the group, counted from 1: question kGroupSize gives kGroupSize, and the one
  // after it gives 1 again.
  position_ = (q_ - 1) % kGroupSize + 1;
  // Testing Mode takes the clock once per section; Learning Mode times each
  // question by itself.
  if (mode_ == Mode::kLearning || !clock_started_) {
    section_clock_ = now();
    clock_started_ = true;
  }
  return Step::kSetupScreen;
}

Module::Step Module::setup_screen() {
  // Taken before anything is shown, so that the whole set-up time can be added to section_clock_
  // below: with the clock at 100, a set-up from 130 to 137 moves it to 107, and the elapsed time
  // stays 30.
  setup_start_ = now();
  show_directions(q_);
  answered_in_visit_ = false;
  // Texts are loaded at a group's first question or when a jump has cleared texts_loaded_. A retry
  // comes here with attempts_ above 0 and keeps the texts it has.
  if (attempts_ == 0 && (position_ == 1 || !texts_loaded_)) load_question_texts(q_);
  section_header(55);
  question_title();
  question_text_panel();
  // Reading directions, loading texts and drawing do not count against the
  // section.
  section_clock_ = now() + section_clock_ - setup_start_;
  return Step::kAnswerWait;
}

void Module::question_title() {
  sys_.locate(1, 21);
  sys_.color(6, 0);
  sys_.print("QUESTION" + rt::number_print(static_cast<float>(in_section(q_))), true);
}

void Module::draw_time_bar() {
  for (int j = 1; j <= 24; ++j) {
    sys_.locate(2, j + 15);
    sys_.print("\xCD", true);
  }
  bar_start_ = now() - section_clock_;
}

Module::Step Module::answer_wait() {
  for (;;) {
    draw_time_bar();
    const std::string k = clocked_key_wait();
    if (k == kEscKey) {
      quit_dialog();
      prompt_area_clearing();
      continue;
    }
    if (!accepted(k, q_)) {
      refusal_tone();
      continue;
    }
    pending_letter_ = k;
    return Step::kRecord;
  }
}

void Module::time_up() {
  sys_.cls();
  sys_.locate(12, 30);
  sys_.color(27, 0);
  sys_.print("Time is up!", true);
  sys_.color(11, 0);
  sys_.beep();
  sys_.beep();
  continue_prompt();
  plain_key_wait();
  module_exit();
}

// Each turn polls one key, redraws the clock row and tests the limit before looking at the key, so
// a key polled after the time is up is not used. Only keys that the current wait can use are
// returned; after_answer_wait_ adds the digits, Enter and the up, left and right arrows.
std::string Module::clocked_key_wait() {
  for (;;) {
    sys_.force_caps_lock();
    // At most one tick: the clock row stays fresh and nothing spins.
    last_key_ = sys_.poll_key();

    const double elapsed = now() - section_clock_;
    const double since_bar = elapsed - bar_start_;
    const int seconds = seconds_[q_];
    if ((!answered_in_visit_ || changed_in_pass_) && elapsed <= seconds + bar_start_) {
      // The arrow moves left from column 40 to 16: for a question of 60 seconds it stands at 40 at
      // the start, at 28 after 30 seconds and at 16 after 60. Columns already passed are not wiped
      // here.
      const int col = rt::to_integer(static_cast<float>(40.0 - since_bar / seconds * 24.0));
      if (col >= 16 && col <= 40) {
        sys_.locate(2, col);
        sys_.color(11, 0);
        sys_.print("\xAE", true);
        sys_.color(6, 0);
      }
    }
    sys_.locate(2, 68);
    sys_.color(11, 0);
    sys_.print(sys_.time_of_day(), true);
    sys_.color(6, 0);
    if (!answered_in_visit_ && mode_ == Mode::kTesting) {
      sys_.locate(2, 51);
      sys_.color(11, 0);
      sys_.print_number(rt::whole_part(static_cast<float>(kMinutesLeftFrom - elapsed / 60.0)));
      sys_.color(6, 0);
      print_at(sys_, 2, 55, "MINUTES LEFT", true);
    }
    // The clock is in whole ticks: the margin only absorbs rounding.
    if (mode_ == Mode::kTesting && elapsed >= kTimeLimitMinutes * 60.0 - 1e-6) time_up();

    std::string& k = last_key_;
    if (k.empty()) continue;
    const int scan = rt::key::scan_code(k);
    if (after_answer_wait_ && is_digit(k)) {
      sys_.locate(24, 77);
      sys_.color(0, 11);
      sys_.print(k + "  ");
      sys_.color(6, 0);
      // This sets q_ to the question before the one to come, so the digit returned below only
      // tells after_answer to move on.
      number_entry(k[0]);
      return k;
    }
    if (after_answer_wait_ && scan == rt::key::kUp) return k;
    if (after_answer_wait_ && k == kEnterKey) return k;
    if (k == kEscKey) return k;
    if (after_answer_wait_ && (scan == rt::key::kLeft || scan == rt::key::kRight)) return k;
    if (k.size() == 1 && ((k[0] >= 'a' && k[0] <= 'e') || k[0] == 'p')) k[0] = static_cast<char>(k[0] - 'a' + 'A');
    if (is_answer_letter(k)) return k;
    refusal_tone();
  }
}

void Module::number_entry(char first_digit) {
  std::string text;
  for (;;) {
    const std::string k = sys_.wait_key();
    if (is_digit(k)) {
      text = {first_digit, k[0]};
      break;
    }
    if (k == kEnterKey) {
      text = {first_digit};
      break;
    }
    refusal_tone();
  }
  const int saved = q_;
  // One less than the target, because move_on adds one: in a section from 21 to 40, "7" gives 7 +
  // 21 - 2 = 26, and question 27, the seventh, comes up.
  q_ = static_cast<int>(rt::text_value(text)) + section_first_ - 2;
  // Out of range ("0", "00", above the section's count): the next question.
  if (q_ < section_first_ - 1 || q_ > section_last_ - 1) {
    q_ = saved;
  } else if (q_ != saved) {
    // The target may lie in another group, so setup_screen has to load its texts. An unchanged q_
    // means the plain next question, which needs no forced load.
    texts_loaded_ = false;
  }
  sys_.locate(24, 76);
  sys_.color(0, 11);
  sys_.print_number(static_cast<float>(q_ - section_first_ + 2));
  sys_.color(6, 0);
}

Module::Step Module::record() {
  const std::string x = pending_letter_;
  const std::string& old = stored_[q_];
  // The reference is to the stored answer itself, so the old letter has to be marked before
  // stored_ takes the new one; an empty answer has nothing to mark.
  if (!old.empty()) mark_tried(q_, letter_code(static_cast<unsigned char>(old[0])));
  mark_tried(q_, letter_code(static_cast<unsigned char>(x[0])));
  if (stored_[q_] != x) {
    // The old answer loses its highlight.
    redraw_mode_ = true;
    question_text_panel();
    redraw_mode_ = false;
  }
  ++attempts_;
  if (attempts_ == 1 && mode_ == Mode::kLearning) first_attempt_[q_] = x;
  stored_[q_] = x;
  answered_in_visit_ = true;
  answer_highlight_refresh();
  if (mode_ == Mode::kTesting || x == "P") {
    // Testing Mode or a pass uses up the chances at once, so no retry follows; other letters in
    // Learning Mode go on to feedback. move_on sets the count back to 0.
    attempts_ = kChances;
    return Step::kAfterAnswer;
  }
  return Step::kFeedback;
}

void Module::navigation_legend() {
  rt::rule_line(sys_);
  sys_.locate(24, 2);
  sys_.print(std::string("[") + "\x1B" + "] Last passed  [" + "\x1A" + "] Next passed  [" + "\x18" +
             "] End of section  [" + "\x11" + "\xC4" + "\xD9" + "] Next question:");
  // After the last question the row shows 1, where a further pass would begin. Otherwise it is the
  // next in-section number: at question 25 of a section that starts at 21, 25 - 21 + 2 = 6.
  const int next = q_ == section_last_ ? 1 : q_ - section_first_ + 2;
  sys_.color(0, 11);
  sys_.print_number(static_cast<float>(next));
  sys_.color(6, 0);
}

// Searches from the neighbour of q_ to the section's edge without wrapping round. A find leaves q_
// one short of it for move_on to step onto; without one q_ stays as it was.
bool Module::jump_to_passed(int direction) {
  for (int t = q_ + direction; t >= section_first_ && t <= section_last_; t += direction) {
    if (!passed(t)) continue;
    texts_loaded_ = false;
    q_ = t - 1;
    sys_.locate(24, 76);
    sys_.color(0, 11);
    sys_.print_number(static_cast<float>(q_ - section_first_ + 2));
    sys_.color(6, 0);
    return true;
  }
  return false;
}

void Module::no_more_message() {
  do {
    print_at(sys_, 24, 1, kBlank80);
    sys_.locate(24, 16);
    sys_.color(11, 0);
    sys_.print("No more passed questions.  Hit any key to continue ... ...");
    sys_.color(6, 0);
    plain_key_wait();
  } while (escape_used_);
}

Module::Step Module::after_answer() {
  for (;;) {
    navigation_legend();
    after_answer_wait_ = true;
    const std::string k = clocked_key_wait();
    after_answer_wait_ = false;
    const int scan = rt::key::scan_code(k);

    if (scan == rt::key::kUp) {
      leave_confirmed_ = false;
      rt::rule_line(sys_);
      leave_confirmed_ = ask("Leave this section [Y/N]? ", false, true, false);
      if (leave_confirmed_) {
        // From the last question move_on steps past the end and so reaches section_end, where the
        // flag below keeps the student from being asked the same thing twice.
        q_ = section_last_;
        ended_by_up_arrow_ = true;
        return Step::kMoveOn;
      }
    } else if (k == kEscKey) {
      quit_dialog();
    } else if (scan == rt::key::kLeft || scan == rt::key::kRight) {
      if (jump_to_passed(scan == rt::key::kRight ? 1 : -1)) return Step::kMoveOn;
      no_more_message();
    } else if (is_answer_letter(k)) {
      if (mode_ == Mode::kTesting && accepted(k, q_)) {
        changed_in_pass_ = true;
        pending_letter_ = k;
        return Step::kRecord;
      }
      refusal_tone();
    } else if (k == kEnterKey || is_digit(k)) {
      return Step::kMoveOn;
    } else {
      refusal_tone();
    }
  }
}

Module::Step Module::move_on() {
  attempts_ = 0;
  ++q_;
  return q_ <= section_last_ ? Step::kSetup : Step::kSectionEnd;
}

// The new section runs from the old end to the pair's last question: with 25 questions in the
// first and 50 in all, 26 to 50. Clearing clock_started_ makes setup start a new clock for it.
void Module::section_switch() {
  const int old_last = section_last_;
  ++section_;
  section_first_ = old_last + 1;
  section_last_ = pair_.question_count;
  q_ = old_last;
  clock_started_ = false;
}

Module::Step Module::section_end() {
  if (!ended_by_up_arrow_) {
    leave_confirmed_ = false;
    section_header(25);
    print_at(sys_, 10, 25,
             "End of " + std::string(pair_.section_word) + rt::number_print(static_cast<float>(section_)));
    rt::rule_line(sys_);
    leave_confirmed_ = ask("Leave this section [Y/N]? ", false, true, false);
  }
  ended_by_up_arrow_ = false;
  // Through the section again; its clock runs on.
  if (!leave_confirmed_) return Step::kSectionPass;

  section_switch();
  go_next_ = false;
  // section_switch has already counted up, so equality here means that the first section was just
  // left. After the second one nothing is asked, go_next_ stays false and the module exits.
  if (section_ == pair_.second_section) go_next_ = ask("Go to next section [Y/N]? ", true, true, false);
  if (go_next_ && section_ == pair_.second_section) return Step::kSectionPass;
  module_exit();
}

}  // namespace exam
