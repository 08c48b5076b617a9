// The run of the module: start-up, the loop of steps, and every way out.
#include "exam/module.h"

#include "exam/state.h"

namespace exam {

Module::Module(rt::System& sys, const PairData& pair)
    : sys_(sys), pair_(pair), answer_file_("T" + std::string(pair.code)) {}

void Module::start_up() {
  normal_colour(sys_);
  section_ = pair_.first_section;
  section_first_ = 1;
  section_last_ = pair_.first_section_last;

  const int n = pair_.question_count;
  stored_.assign(n + 1, std::string());
  first_attempt_.assign(n + 1, std::string());
  tried_.assign(n + 1, std::array<bool, 17>{});
  seconds_.assign(n + 1, 0);
  directions_.assign(n + 1, 0);
  for (const Block& b : pair_.blocks) {
    for (int q = b.first; q <= b.last; ++q) seconds_[q] = b.seconds;
    directions_[b.first] = b.directions;
  }
}

// Every way out of the module starts here.
//
// The steps return kQuit when the quit dialog was confirmed, on whatever
// screen, and kExit when the pair is done (the last section left, or the
// second declined) or the time is up; the loop then ends in leave(). A key
// wait never leaves by itself: it returns what it saw, and its step turns
// that into the next step.
//
// Two ways out cannot come back through the loop, because they happen
// inside an operation of the run time; both are installed here and nowhere
// else:
// - An error of a file operation or a program start calls error_screen()
//   from inside that operation. It retries the operation (disk not ready),
//   or ends the program with status 1, or, when the quit dialog is
//   confirmed on its screen, leaves as a quit does.
// - A request to terminate (terminal closed, SIGTERM, SIGQUIT, SIGINT) is
//   noticed inside a key wait; the hook saves the answers given so far and
//   the run time ends the program.
void Module::run() {
  start_up();
  sys_.set_error_trap([this](rt::System&, const rt::Error& error) { return error_screen(error); });
  sys_.on_terminate([this] {
    if (may_save()) save();
  });

  Step step = Step::kMenu;
  while (step != Step::kQuit && step != Step::kExit) {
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
      case Step::kFeedback:
        step = feedback();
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
      case Step::kSectionLeft:
        step = section_left();
        break;
      case Step::kTimeUp:
        step = time_up();
        break;
      case Step::kQuit:
      case Step::kExit:
        break;
    }
  }
  leave(step);
}

void Module::leave(Step how) {
  // A quit leaves the confirmed dialog on screen while the answers are
  // written; the end of the pair clears it first.
  if (how == Step::kExit) sys_.cls();
  save();
  one_moment();
  sys_.start_program("HUB6");
}

Module::Step Module::time_up() {
  sys_.cls();
  sys_.locate(12, 30);
  sys_.color(rt::kLightCyan + rt::kBlink, rt::kBlack);
  sys_.print("Time is up!", true);
  highlight_colour(sys_);
  sys_.beep();
  sys_.beep();
  continue_prompt();
  // A declined quit dialog ends the run all the same.
  return plain_key_wait().kind == Event::kQuit ? Step::kQuit : Step::kExit;
}

rt::TrapAction Module::error_screen(const rt::Error& error) {
  sys_.cls();
  if (error.number == rt::kDiskNotReady) {
    print_at(sys_, 12, 26, "Disk Not Ready", true);
    continue_prompt();
    if (plain_key_wait().kind == Event::kQuit) leave(Step::kQuit);
    sys_.cls();
    return rt::TrapAction::kRetry;
  }
  print_at(sys_, 12, 12, kBlank10 + "Error" + kBlank10 + kBlank10 + rt::number_print(static_cast<float>(error.number)));
  continue_prompt();
  if (plain_key_wait().kind == Event::kQuit) leave(Step::kQuit);
  // The answers given so far are kept: written unless the failing
  // operation was the Load or the Save itself, whose file then keeps its
  // previous content.
  if (may_save()) save();
  sys_.cls();
  return rt::TrapAction::kEnd;
}

void run_module(rt::System& sys, const PairData& pair) {
  Module module(sys, pair);
  module.run();
}

}  // namespace exam
