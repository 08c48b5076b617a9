// The shared screen elements: section header, prompts, the plain key wait
// and the quit dialog.
#include <algorithm>

#include "exam/steps.h"
#include "testtwo/question_view.h"

namespace exam {

namespace {

// The keys of every Y/N question, the quit dialog's too.
enum class Reply { kYes, kNo, kDefault };
// Enter has a reply of its own because its meaning belongs to the question: ask turns it into the
// prompt's default, while quit_dialog treats it as N.
constexpr rt::KeyBinding<Reply> kYesNoKeys[] = {
    {"Y", Reply::kYes},
    {"N", Reply::kNo},
    {std::string_view(&rt::key::kEnter, 1), Reply::kDefault},
};

}  // namespace

void Module::section_header(int col) { testtwo::view::header(sys_, pair_, section_, col); }

void Module::prompt_area_clearing() {
  sys_.locate(23, 1);
  sys_.print(kBlank80, true);
  sys_.print(kBlank80);
}

void Module::refusal_tone() { rt::refusal_tone(sys_); }

void Module::one_moment() { rt::one_moment_screen(sys_, 12, 20); }

// Turns the description into an rt::Wait and its result back into an Event. The hooks hold what by
// reference, which works only because rt::wait finishes before this method returns.
Event Module::wait(const WaitFor& what) {
  rt::Wait<Command> w;
  w.keys = what.keys;
  w.caps_lock = what.clock;
  if (what.save_first) w.save_first = [this] { keep_answers(); };
  if (what.quit_dialog) w.quit_dialog = [this] { return quit_dialog(); };
  // The next key ends a notice on row 25, whatever the key does.
  w.refuse = [this] {
    end_notice();
    refusal_tone();
  };
  w.taken = [this, &what](const std::optional<Command>& command) {
    end_notice();
    if (what.taken) what.taken(command);
  };
  if (what.clock) {
    // One elapsed value serves all three steps, so the row, the limit and the notices agree. The
    // limit is tested before section_tick, so no notice or save of the time left follows once the
    // time is up.
    w.clock = [this] {
      const double elapsed = clock_.elapsed();
      clock_row(elapsed);
      if (out_of_time(elapsed)) return false;
      section_tick(elapsed);
      return true;
    };
  }
  const rt::Waited<Command> seen = rt::wait(sys_, w);
  switch (seen.kind) {
    case rt::Waited<Command>::kTimeUp:
      return Event::of(Event::kTimeUp);
    case rt::Waited<Command>::kQuit:
    case rt::Waited<Command>::kDeclined:
      return Event::quit_dialog_answered(seen.kind == rt::Waited<Command>::kQuit);
    case rt::Waited<Command>::kKey:
      break;
  }
  return Event::pressed(seen.key, seen.action.value_or(Command::kLetter));
}

// Any key; no key is refused here, each caller refuses what it does not
// accept.
Event Module::plain_key_wait() { return wait({}); }

// Calls rt::wait directly with no quit dialog, clock or save hook, so the dialog cannot open
// itself again and the clock row stands still meanwhile.
bool Module::quit_dialog() {
  rt::rule_line(sys_);
  print_at(sys_, 24, 1, kBlank80);
  print_at(sys_, 24, 16, "Quit to main menu [Y/N]? ");
  print_inverse(sys_, " N ");
  rt::Wait<Reply> w;
  w.keys = kYesNoKeys;
  w.refuse = [this] { refusal_tone(); };
  if (rt::wait(sys_, w).action != Reply::kYes) return false;  // N, or Enter for the default
  // The question starts at column 16 and is 25 characters long, so column 41 is where the N box
  // stands and Y overwrites it.
  sys_.locate(24, 41);
  print_inverse(sys_, " Y ");
  return true;
}

void Module::continue_prompt() {
  rt::rule_line(sys_);
  print_at(sys_, 24, 1, kBlank80);
  print_at(sys_, 24, 16, "Hit any key to continue ... ...");
  normal_colour(sys_);
}

// False only when the quit was confirmed. A declined dialog has overwritten row 24, so the prompt
// is drawn again before the next wait.
bool Module::continue_key() {
  for (;;) {
    continue_prompt();
    const Event event = plain_key_wait();
    if (event.kind != Event::kDeclined) return event.kind != Event::kQuit;
  }
}

void Module::draw_prompt(std::string_view question, bool default_yes, bool blank_row) {
  if (blank_row) print_at(sys_, 24, 1, kBlank80);
  rt::rule_line(sys_);
  print_at(sys_, 24, 16, question);
  print_inverse(sys_, default_yes ? " Y " : " N ");
}

// Repeats until Y, N or Enter is pressed or the quit is confirmed; a refused key or a declined
// dialog leads back to a newly drawn prompt.
Module::Answer Module::ask(const Prompt& prompt) {
  for (;;) {
    draw_prompt(prompt.question, prompt.default_yes, prompt.blank_row);
    const Event event = plain_key_wait();
    if (event.kind == Event::kQuit) return Answer::kQuit;
    if (event.kind == Event::kDeclined) {
      if (prompt.clear_after_escape) prompt_area_clearing();
      continue;
    }
    const std::optional<Reply> reply = rt::action_for(kYesNoKeys, event.key);
    if (!reply) {
      refusal_tone();
      continue;
    }
    if (*reply == Reply::kDefault) return prompt.default_yes ? Answer::kYes : Answer::kNo;
    return *reply == Reply::kYes ? Answer::kYes : Answer::kNo;
  }
}

}  // namespace exam
