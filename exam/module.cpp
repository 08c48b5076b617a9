// The run of the module: start-up, the loop of steps, and every way out.
#include "exam/module.h"

#include <filesystem>
#include <string>

#include "exam/steps.h"
#include "testtwo/answer_file.h"

namespace exam {

Module::Module(rt::System& sys, const PairData& pair) : sys_(sys), pair_(pair), sheet_(sys, pair), clock_(sys) {}

void Module::start_up() {
  normal_colour(sys_);
  section_ = pair_.first_section;
  section_first_ = 1;
  section_last_ = pair_.first_section_last;

  // Extended time gives the section and each question's recommended time
  // the same factor.
  time_factor_ = sys_.time_factor();
  clock_.set_time_factor(time_factor_);
  const int n = pair_.question_count;
  seconds_.assign(n + 1, 0);
  directions_.assign(n + 1, 0);
  for (const Block& b : pair_.blocks) {
    for (int q = b.first; q <= b.last; ++q) seconds_[q] = b.seconds * time_factor_;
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
    if (!may_save()) return;
    sheet_.save();
    // A timed section ended so goes on with its time left at the next start.
    note_time_left();
    save_clock_file();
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
      case Step::kSetupScreen:
      case Step::kAnswerWait:
      case Step::kFeedback:
      case Step::kAfterAnswer:
        step = question_step(step);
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

Module::Step Module::question_step(Step step) {
  switch (step) {
    case Step::kSetup:
      return setup();
    case Step::kSetupScreen:
      return setup_screen();
    case Step::kAnswerWait:
      return answer_wait();
    case Step::kFeedback:
      return feedback();
    case Step::kAfterAnswer:
      return after_answer();
    default:
      return step;
  }
}

void Module::leave(Step how) {
  // A quit leaves the confirmed dialog on screen while the answers are
  // written; the end of the pair clears it first.
  if (how == Step::kExit) sys_.cls();
  keep_answers_and_clock(/*always=*/true);
  one_moment();
  sys_.start_program("HUB6");
}

Module::Step Module::time_up() {
  // The section is over: no time of it is kept for a later start.
  end_notice_unseen();
  clock_state_.seconds_left.erase(section_);
  clock_.stop();
  save_clock_file();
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
  const bool outer_error_screen = in_error_screen_;
  in_error_screen_ = true;
  ++error_screens_;
  sys_.cls();
  // A full disk or a folder made read-only can be put right while the
  // screen waits: at a save they get the retry of "Disk Not Ready".
  const bool fixable =
      (sheet_.saving() || clock_saving_) && (error.number == rt::kDiskFull || error.number == rt::kPermissionDenied);
  if (error.number == rt::kDiskNotReady || fixable) {
    if (error.number == rt::kDiskNotReady) {
      print_at(sys_, 12, 26, "Disk Not Ready", true);
    } else {
      print_at(sys_, 12, 12,
               kBlank10 + "Error" + kBlank10 + kBlank10 + rt::number_print(static_cast<float>(error.number)));
      error_words(error, true);
    }
    continue_prompt();
    if (plain_key_wait().kind == Event::kQuit) {
      // The unfinished save is dropped: the file keeps the answers it
      // already holds.
      if (fixable) sys_.discard(1);
      leave(Step::kQuit);
    }
    sys_.cls();
    in_error_screen_ = outer_error_screen;
    return rt::TrapAction::kRetry;
  }
  print_at(sys_, 12, 12, kBlank10 + "Error" + kBlank10 + kBlank10 + rt::number_print(static_cast<float>(error.number)));
  error_words(error, false);
  continue_prompt();
  if (plain_key_wait().kind == Event::kQuit) leave(Step::kQuit);
  // The answers given so far are kept: written unless the failing
  // operation was the Load or the Save itself, whose file then keeps its
  // previous content.
  in_error_screen_ = outer_error_screen;
  // A failed save of the clock file is dropped, not tried again.
  if (clock_saving_) sys_.discard(1);
  if (may_save()) {
    sheet_.save();
    // A failure that ends the run leaves a timed section as a quit does.
    note_time_left();
    save_clock_file();
  }
  sys_.cls();
  return rt::TrapAction::kEnd;
}

// Drawn first, then saved: the student sees what the key did at once, and
// a kill at any moment loses at most the key being handled. The clock file
// follows the answer file, with the section's time left.
void Module::keep_answers() {
  if (!sheet_.unsaved() || in_error_screen_ || !may_save()) return;
  sys_.present();
  // After an error screen whose retry went through, the screen the student
  // was on comes back: the key wait that follows draws only part of it.
  const int screens = error_screens_;
  const rt::Screen shown = sys_.screen();
  keep_answers_and_clock(/*always=*/false);
  if (error_screens_ != screens) rt::restore_screen(sys_, shown);
}

void Module::keep_answers_and_clock(bool always) {
  // The answers' extended-time factor is the run's once it changes them in
  // Testing Mode; Learning Mode is untimed. Their mode is the run's too: a
  // later Learning-Mode run asks before it replaces timed answers.
  if (sheet_.unsaved() && may_save()) {
    clock_state_.time_factor = mode_ == Mode::kTesting ? time_factor_ : 1.0;
    clock_state_.learning_answers = mode_ == Mode::kLearning;
  }
  if (always || sheet_.unsaved()) sheet_.save();
  note_time_left();
  save_clock_file();
}

void Module::check_saving() {
  const int screens = error_screens_;
  const rt::Screen shown = sys_.screen();
  sheet_.check_saving();
  if (error_screens_ != screens) rt::restore_screen(sys_, shown);
}

namespace {

// A path that fits the width, its start cut off when it does not.
std::string fitted(const std::string& path, std::size_t width) {
  if (path.size() <= width) return path;
  return "..." + path.substr(path.size() - (width - 3));
}

}  // namespace

void Module::error_words(const rt::Error& error, bool retried) {
  // With the folder gone, no file in it is found: that is told, whichever
  // file the error names.
  const bool not_found = error.number == rt::kFileNotFound || error.number == rt::kPathNotFound;
  if (not_found && sys_.folder_removed()) {
    normal_colour(sys_);
    print_at(sys_, 15, 12, "The working folder has been removed while the test ran.");
    print_at(sys_, 16, 12, "Folder: " + fitted(sys_.folder_path().string(), 60));
    print_at(
        sys_, 18, 12,
        sheet_.saving() ? "The answers cannot be saved in " + sheet_.file() + "." : error.file + " cannot be read.");
    print_at(sys_, 19, 12, "Start trevanic again to set the folder up anew.");
    return;
  }
  const std::string clock_file = testtwo::clock_file::name_of(pair_.code);
  if (error.file == clock_file && retried) {
    // The clock file's save: what it keeps is the time left.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(sys_.folder() / clock_file, ec).lexically_normal();
    normal_colour(sys_);
    print_at(sys_, 15, 12,
             std::string(error.number == rt::kDiskFull ? "The disk is full" : "Permission denied") +
                 ": the time left cannot be saved in " + clock_file + ".");
    print_at(sys_, 16, 12, "File: " + fitted(path.string(), 62));
    print_at(sys_, 18, 12,
             error.number == rt::kDiskFull ? "Make room on the disk, then press a key to try again."
                                           : "Make the folder writable, then press a key to try again.");
    print_at(sys_, 19, 12, "Esc leaves; the answers already in the file are kept.");
    return;
  }
  if (error.file != sheet_.file()) return;
  const std::string& name = sheet_.file();
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(sys_.folder() / name, ec).lexically_normal();
  std::string what;
  std::string then;
  if (error.number == rt::kForeignLink) {
    // At the load or at a save: either way nothing went through it.
    what = name + " is a link owned by another user; it is not followed.";
    then = "The file it points to is left as it is.";
  } else if (retried) {
    what = std::string(error.number == rt::kDiskFull ? "The disk is full" : "Permission denied") +
           ": the answers cannot be saved in " + name + ".";
    then = error.number == rt::kDiskFull ? "Make room on the disk, then press a key to try again."
                                         : "Make the folder writable, then press a key to try again.";
  } else if (!sheet_.loaded()) {
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (error.number == rt::kInputPastEnd) {
      // A line that holds more than one answer stops the load as an end
      // too soon does.
      const testtwo::answer_file::Finding found =
          testtwo::answer_file::inspect(path, pair_.question_count, /*check_records=*/false);
      what = found.fault == testtwo::answer_file::Fault::kSplitLine
                 ? name + " " + found.describe() + "."
                 : name + " is short: it holds fewer than the " + std::to_string(pair_.question_count) +
                       " answers of the test.";
    } else if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
      what = name + (std::filesystem::is_directory(st) ? " is a folder, not an answer file."
                                                       : " is not a regular file, not an answer file.");
    } else if (error.number == rt::kFileNotFound) {
      what = name + " is missing.";
    } else {
      what = name + " cannot be read: " + std::string(rt::error_meaning(error.number)) + ".";
    }
    then = "The file is left as it is.";
  } else {
    return;
  }
  normal_colour(sys_);
  print_at(sys_, 15, 12, what);
  print_at(sys_, 16, 12, "File: " + fitted(path.string(), 62));
  print_at(sys_, 18, 12, then);
  if (retried) print_at(sys_, 19, 12, "Esc leaves; the answers already in the file are kept.");
}

void run_module(rt::System& sys, const PairData& pair) {
  Module module(sys, pair);
  module.run();
}

}  // namespace exam
