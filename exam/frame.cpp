// The shared screen elements: section header, prompts, key waits, the quit
// dialog, the module exit and the error screens.
#include "exam/state.h"

namespace exam {

void Module::section_header(int col) {
  sys_.cls();
  sys_.locate(1, col);
  sys_.color(0, 11);
  sys_.print(" " + std::string(pair_.test_name) + ": " + std::string(pair_.section_word) +
             rt::number_print(static_cast<float>(section_)));
  sys_.color(6, 0);
}

void Module::prompt_area_clearing() {
  sys_.locate(23, 1);
  sys_.print(kBlank80, true);
  sys_.print(kBlank80);
}

void Module::refusal_tone() { sys_.tone(200, 0.2); }

void Module::one_moment() { rt::one_moment_screen(sys_, 12, 20); }

void Module::plain_key_wait() {
  dialog_key_ = sys_.wait_key();
  if (dialog_key_ == std::string(1, rt::key::kEsc)) {
    escape_used_ = true;
    quit_dialog();
  } else {
    escape_used_ = false;
  }
}

void Module::quit_dialog() {
  rt::rule_line(sys_);
  print_at(sys_, 24, 1, kBlank80);
  print_at(sys_, 24, 16, "Quit to main menu [Y/N]? ");
  sys_.color(0, 11);
  sys_.print(" N ");
  sys_.color(6, 0);
  for (;;) {
    const std::string k = sys_.wait_key();
    if (k == "Y" || k == "y") {
      sys_.locate(24, 41);
      sys_.color(0, 11);
      sys_.print(" Y ");
      sys_.color(6, 0);
      save();
      one_moment();
      sys_.start_program("HUB6");
    }
    if (k == "N" || k == "n" || k == std::string(1, rt::key::kEnter)) return;
    refusal_tone();
  }
}

void Module::module_exit() {
  sys_.cls();
  save();
  one_moment();
  sys_.start_program("HUB6");
}

void Module::continue_prompt() {
  rt::rule_line(sys_);
  print_at(sys_, 24, 1, kBlank80);
  print_at(sys_, 24, 16, "Hit any key to continue ... ...");
  sys_.color(6, 0);
}

void Module::yes_no_prompt(std::string_view question, bool default_yes, bool blank_row) {
  if (blank_row) print_at(sys_, 24, 1, kBlank80);
  rt::rule_line(sys_);
  print_at(sys_, 24, 16, question);
  sys_.color(0, 11);
  sys_.print(default_yes ? " Y " : " N ");
  sys_.color(6, 0);
  plain_key_wait();
}

bool Module::ask(std::string_view question, bool default_yes, bool blank_row, bool clear_after_escape) {
  for (;;) {
    yes_no_prompt(question, default_yes, blank_row);
    const std::string& k = dialog_key_;
    if (escape_used_) {
      if (clear_after_escape) prompt_area_clearing();
    } else if (k == "Y" || k == "y") {
      return true;
    } else if (k == "N" || k == "n") {
      return false;
    } else if (k == std::string(1, rt::key::kEnter)) {
      return default_yes;
    } else {
      refusal_tone();
    }
  }
}

rt::TrapAction Module::error_screen(const rt::Error& error) {
  sys_.cls();
  if (error.number == rt::kDiskNotReady) {
    print_at(sys_, 12, 26, "Disk Not Ready", true);
    continue_prompt();
    plain_key_wait();
    sys_.cls();
    return rt::TrapAction::kRetry;
  }
  print_at(sys_, 12, 12, kBlank10 + "Error" + kBlank10 + kBlank10 + rt::number_print(static_cast<float>(error.number)));
  continue_prompt();
  plain_key_wait();
  // The answers given so far are kept: written unless the failing
  // operation was the Load or the Save itself, whose file then keeps its
  // previous content.
  if (may_save()) save();
  sys_.cls();
  return rt::TrapAction::kEnd;
}

}  // namespace exam
