// Start-up, the module menu and the mode screen, and the loop that runs the
// steps of the question loop one after another.
#include "exam/module.h"

#include "exam/state.h"

namespace exam {

Module::Module(rt::System& sys, const PairData& pair)
    : sys_(sys), pair_(pair), answer_file_("T" + std::string(pair.code)) {}

void Module::start_up() {
  sys_.color(6, 0);
  sys_.set_error_trap([this](rt::System&, const rt::Error& error) { return error_screen(error); });
  // A closed terminal or a request to terminate must not lose the answers
  // given so far.
  sys_.on_terminate([this] {
    if (may_save()) save();
  });

  section_ = pair_.first_section;
  section_first_ = 1;
  section_last_ = pair_.first_section_last;

  const int n = pair_.question_count;
  stored_.assign(n + 1, std::string());
  first_attempt_.assign(n + 1, std::string());
  tried_.assign(n + 1, std::array<bool, 17>{});
  key_.assign(n + 1, ' ');
  for (int i = 1; i <= n; ++i) key_[i] = pair_.answer_key[i - 1];
  seconds_.assign(n + 1, 0);
  directions_.assign(n + 1, 0);
  for (const Block& b : pair_.blocks) {
    for (int q = b.first; q <= b.last; ++q) seconds_[q] = b.seconds;
    directions_[b.first] = b.directions;
  }
}

void Module::run() {
  start_up();
  Step step = Step::kMenu;
  for (;;) {
    switch (step) {
      case Step::kMenu:
        step = module_menu();
        break;
      case Step::kModeScreen:
        step = mode_screen();
        break;
      case Step::kSectionPass:
        step = section_pass();
        break;
      case Step::kSetup:
        step = setup();
        break;
      case Step::kSetupScreen:
        step = setup_screen();
        break;
      case Step::kAnswerWait:
        step = answer_wait();
        break;
      case Step::kRecord:
        step = record();
        break;
      case Step::kAfterAnswer:
        step = after_answer();
        break;
      case Step::kMoveOn:
        step = move_on();
        break;
      case Step::kSectionEnd:
        step = section_end();
        break;
      case Step::kFeedback:
        step = feedback();
        break;
      case Step::kRetryPrompt:
        step = retry_prompt();
        break;
    }
  }
}

Module::Step Module::module_menu() {
  section_header(25);
  for (std::string& a : first_attempt_) a.clear();
  load();
  scan_answers();

  if (answers_exist_) {
    print_at(sys_, 5, 25, "[A]   Take test", true);
    print_at(sys_, 7, 25, "[B]   Erase existing answers", true);
    print_at(sys_, 9, 25, "[Esc] Quit to main menu", true);
    for (;;) {
      plain_key_wait();
      const std::string& k = dialog_key_;
      if (escape_used_) {
        prompt_area_clearing();
      } else if (k == "A" || k == "a") {
        return Step::kModeScreen;
      } else if (k == "B" || k == "b") {
        sys_.locate(7, 25);
        sys_.color(11, 0);
        sys_.beep();
        sys_.print("Answers have been removed." + kBlank10);
        sys_.color(6, 0);
        erase();
        break;
      } else {
        refusal_tone();
      }
    }
  }

  print_at(sys_, 5, 25, "[A]   Take test", true);
  print_at(sys_, 9, 25, kBlank10 + kBlank10 + kBlank10, true);
  print_at(sys_, 7, 25, "[Esc] Quit to main menu        ", true);
  for (;;) {
    plain_key_wait();
    const std::string& k = dialog_key_;
    if (escape_used_) {
      prompt_area_clearing();
    } else if (k == "A" || k == "a") {
      return Step::kModeScreen;
    } else {
      refusal_tone();
    }
  }
}

Module::Step Module::mode_screen() {
  section_header(25);
  static constexpr std::pair<int, std::string_view> kTexts[] = {
      {4, "[A] Testing Mode (timed): You can go"},
      {6, "    through the two sections or quit"},
      {8, "    the test anywhere."},
      {11, "[B] Learning Mode (untimed): You will"},
      {13, "    be tutored as you receive five"},
      {15, "    chances to choose a correct re-"},
      {17, "    sponse for each question.  Hints"},
      {19, "    and explanations are offered."},
      {22, "[C] Return to previous screen"},
  };
  for (const auto& [row, text] : kTexts) print_at(sys_, row, 16, text, true);

  for (;;) {
    plain_key_wait();
    const std::string& k = dialog_key_;
    if (escape_used_) {
      prompt_area_clearing();
    } else if (k == "A" || k == "a") {
      mode_ = Mode::kTesting;
      return Step::kSectionPass;
    } else if (k == "B" || k == "b") {
      mode_ = Mode::kLearning;
      one_moment();
      for (auto& letters : tried_) letters.fill(false);
      return Step::kSectionPass;
    } else if (k == "C" || k == "c") {
      return Step::kMenu;
    } else {
      refusal_tone();
    }
  }
}

void run_module(rt::System& sys, const PairData& pair) {
  Module module(sys, pair);
  module.run();
}

}  // namespace exam
