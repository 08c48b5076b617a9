// One question, from its set-up to leaving it, and the section it is in.
//
//   section pass -> set-up -> set-up screen -> answer wait -> record
//   record -> after-answer wait           (Testing Mode, or P)
//          -> feedback                    (Learning Mode, a letter)
//   feedback -> set-up screen             (Y at "Try this question again")
//            -> after-answer wait
//   after-answer wait -> move on          (Enter, a typed number, a passed question)
//                     -> record           (Testing Mode: the answer changed)
//                     -> section left     (up arrow, then Y)
//   move on -> set-up of the next question, or the section end
//
// The directions key (F1 or R) at the answer wait and the after-answer
// wait shows the block's directions pages inside the wait, then puts the
// screen back and the wait goes on; so does T, which hides or shows the
// timer in Testing Mode.
//
// Each step returns the next one to run(). A key wait returns what it saw;
// a confirmed quit or the time running out goes back to run() as the step
// kQuit or kTimeUp.
#include <algorithm>
#include <cmath>

#include "exam/steps.h"
#include "testtwo/history.h"
#include "testtwo/question_view.h"

namespace exam {

namespace {

using rt::key::kEnterKey;
using rt::key::kEscKey;
using rt::key::kF1Key;
using rt::key::kLeftArrow;
using rt::key::kRightArrow;
using rt::key::kUpArrow;

// Row 25 of the question screen names the directions key while a wait
// takes it.
constexpr std::string_view kDirectionsLegend = "[F1] or [R] Directions";

// The answer wait takes only Esc, the answer letters and the directions
// key; other keys, also the arrows, are refused inside the wait. F1 has the
// letter R beside it for terminals that keep F1 for themselves.
constexpr rt::KeyBinding<Command> kAnswerKeys[] = {
    {"A", Command::kLetter},         {"B", Command::kLetter},
    {"C", Command::kLetter},         {"D", Command::kLetter},
    {"E", Command::kLetter},         {"P", Command::kLetter},
    {kEscKey, Command::kQuitDialog}, {kF1Key, Command::kDirections, kDirectionsLegend},
    {"R", Command::kDirections},     {"T", Command::kTimer},
};

constexpr rt::KeyBinding<Command> kAfterAnswerKeys[] = {
    {"A", Command::kLetter},
    {"B", Command::kLetter},
    {"C", Command::kLetter},
    {"D", Command::kLetter},
    {"E", Command::kLetter},
    {"P", Command::kLetter},
    {kEscKey, Command::kQuitDialog},
    {kEnterKey, Command::kNextQuestion},
    {kLeftArrow, Command::kLastPassed},
    {kRightArrow, Command::kNextPassed},
    {kUpArrow, Command::kLeaveSection},
    {kF1Key, Command::kDirections, kDirectionsLegend},
    {"R", Command::kDirections},
    {"T", Command::kTimer},
    {"0", Command::kDigit},
    {"1", Command::kDigit},
    {"2", Command::kDigit},
    {"3", Command::kDigit},
    {"4", Command::kDigit},
    {"5", Command::kDigit},
    {"6", Command::kDigit},
    {"7", Command::kDigit},
    {"8", Command::kDigit},
    {"9", Command::kDigit},
};

// The keys of a directions page shown again: back a page, or the quit
// dialog; any other key turns to the next page.
enum class Paging { kBack, kQuitDialog };
constexpr rt::KeyBinding<Paging> kPagingKeys[] = {
    {kUpArrow, Paging::kBack, "[\x18] Previous page"},
    {kEscKey, Paging::kQuitDialog},
};

// The second key of a typed number: a digit (true), or Enter (false) for a
// number of one digit.
constexpr rt::KeyBinding<bool> kSecondDigitKeys[] = {
    {"0", true}, {"1", true}, {"2", true}, {"3", true}, {"4", true},        {"5", true},
    {"6", true}, {"7", true}, {"8", true}, {"9", true}, {kEnterKey, false},
};

bool is_answer_letter(const std::string& k) { return k.size() == 1 && ((k[0] >= 'A' && k[0] <= 'E') || k[0] == 'P'); }

// A letter key as a capital.
std::string capital(const std::string& k) {
  if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') return std::string(1, static_cast<char>(k[0] - 'a' + 'A'));
  return k;
}

}  // namespace

Module::Step Module::section_pass() {
  changed_in_pass_ = false;
  q_ = section_first_;
  return Step::kSetup;
}

Module::Step Module::setup() {
  // Testing Mode takes the clock once per section; Learning Mode times each
  // question by itself.
  if (mode_ == Mode::kTesting && !clock_.running()) {
    start_section_clock();
  } else {
    clock_.take(/*unless_running=*/mode_ == Mode::kTesting);
  }
  return Step::kSetupScreen;
}

Module::Step Module::setup_screen() {
  const double setup_start = now();
  if (!show_directions(q_)) {
    // Quit on a directions page: the reading does not count against the
    // time left that is kept.
    clock_.leave_out_since(setup_start);
    return Step::kQuit;
  }
  answered_in_visit_ = false;
  if (attempts_ == 0 && (position() == 1 || !texts_loaded_)) load_question_texts(q_);
  section_header(55);
  question_title();
  question_text_panel();
  // Reading directions, loading texts and drawing do not count against the
  // section.
  clock_.leave_out_since(setup_start);
  return Step::kAnswerWait;
}

void Module::question_title() { testtwo::view::title(sys_, in_section(q_)); }

void Module::draw_time_bar() {
  for (int j = 1; j <= 24; ++j) {
    sys_.locate(2, j + 15);
    sys_.print("\xCD", true);
  }
  clock_.bar_drawn();
  arrow_col_ = 41;
}

Module::Step Module::answer_wait() {
  for (;;) {
    draw_time_bar();
    const Event event = clocked_key_wait(kAnswerKeys);
    if (event.kind == Event::kQuit) return Step::kQuit;
    if (event.kind == Event::kTimeUp) return Step::kTimeUp;
    if (event.kind == Event::kDeclined) {
      prompt_area_clearing();
      continue;
    }
    if (accepted(event.key, q_)) return record(event.key);
    refusal_tone();
  }
}

// The wait of the question screen: a key of the table, with row 2 kept
// fresh; other keys are refused in the wait. Esc runs the quit dialog, a
// digit the number entry, and the directions key shows the pages and goes
// on waiting.
Event Module::clocked_key_wait(std::span<const rt::KeyBinding<Command>> keys) {
  const std::string legend = keys_legend(keys);
  // The legend goes with the key that ends the wait; the directions pages
  // put it back with the rest of the screen.
  const auto taken = [&](const std::optional<Command>& command) {
    if (command != Command::kDirections && command != Command::kTimer) clear_keys_legend(legend);
  };
  for (;;) {
    const Event event = wait({.keys = keys, .clock = true, .taken = taken});
    if (event.kind != Event::kKey) return event;
    switch (event.command) {
      case Command::kDigit:
        sys_.locate(24, 77);
        print_inverse(sys_, event.key + "  ");
        return Event::typed(number_entry(event.key[0]));
      case Command::kLetter:
        return Event::pressed(capital(event.key));
      case Command::kDirections:
        // Back at the question the wait goes on as if the key had not come.
        if (std::optional<Event> out = directions_again()) return *out;
        continue;
      case Command::kTimer:
        // Learning Mode has no timer to hide: the key means nothing there.
        if (mode_ == Mode::kTesting) {
          toggle_timer();
        } else {
          refusal_tone();
        }
        continue;
      default:
        return event;
    }
  }
}

int Module::arrow_column(double elapsed) const {
  const double since_bar = elapsed - clock_.bar_start();
  return rt::to_integer(static_cast<float>(40.0 - since_bar / seconds_[q_] * 24.0));
}

// Row 2 of the question screen: the time bar's arrow, the clock, and in
// Testing Mode the minutes left. The arrow stops once the question is
// answered, unless an answer was changed in this pass; the minutes never
// stop, so that they always agree with the clock. T hides the arrows and
// the minutes, which go on all the same.
void Module::clock_row(double elapsed) {
  const double seconds = seconds_[q_];
  if ((!answered_in_visit_ || changed_in_pass_) && elapsed <= seconds + clock_.bar_start()) {
    const int col = arrow_column(elapsed);
    if (col >= 16 && col <= 40) {
      arrow_col_ = std::min(arrow_col_, col);
      if (!timer_hidden()) {
        sys_.locate(2, col);
        highlight_colour(sys_);
        sys_.print("\xAE", true);
        normal_colour(sys_);
      }
    }
  }
  // The time of day is read again only when its second may have changed,
  // and the minutes are formatted only when they change: drawing the same
  // text again changes nothing on screen, so a wait wakes for little.
  if (const double t = now(); t >= time_text_due_) {
    const double of_day = sys_.seconds_of_day();
    time_text_ = rt::System::time_of_day(of_day);
    time_text_due_ = t + (1.0 - (of_day - std::floor(of_day)));
  }
  sys_.locate(2, 68);
  highlight_colour(sys_);
  sys_.print(time_text_, true);
  normal_colour(sys_);
  minutes_left(elapsed);
}

float Module::minutes_at(double elapsed) const {
  // 30.99 for the usual 30 minutes; extended time adds its minutes.
  const double from = kMinutesLeftFrom + (clock_.limit() / 60.0 - kTimeLimitMinutes);
  return rt::whole_part(static_cast<float>(from - elapsed / 60.0));
}

void Module::minutes_left(double elapsed) {
  if (mode_ != Mode::kTesting || timer_hidden()) return;
  const float minutes = minutes_at(elapsed);
  if (minutes != minutes_shown_ || minutes_text_.empty()) {
    minutes_shown_ = minutes;
    minutes_text_ = rt::number_print(minutes);
  }
  sys_.locate(2, 51);
  highlight_colour(sys_);
  sys_.print(minutes_text_);
  normal_colour(sys_);
  print_at(sys_, 2, 55, "MINUTES LEFT", true);
}

void Module::catch_up_arrows() {
  if (answered_in_visit_ && !changed_in_pass_) return;
  const double seconds = seconds_[q_];
  const double since_bar = std::min(clock_.elapsed() - clock_.bar_start(), seconds);
  const int col = std::max(16, rt::to_integer(static_cast<float>(40.0 - since_bar / seconds * 24.0)));
  // Hidden, the arrows only move on unseen.
  if (timer_hidden()) {
    if (arrow_col_ <= 40) arrow_col_ = std::min(arrow_col_, col);
    return;
  }
  int leftmost = 0;
  for (int c = 40; c >= 16; --c)
    if (static_cast<unsigned char>(sys_.screen().cell(2, c).ch) == 0xAE) leftmost = c;
  if (leftmost == 0) return;
  arrow_col_ = std::min(arrow_col_, col);
  highlight_colour(sys_);
  for (int c = leftmost - 1; c >= col; --c) {
    sys_.locate(2, c);
    sys_.print("\xAE", true);
  }
  normal_colour(sys_);
}

void Module::toggle_timer() {
  timer_hidden_ = !timer_hidden_;
  if (timer_hidden_) {
    // The bar without its arrows, and no minutes; the clock stays.
    for (int c = 16; c <= 40; ++c) print_at(sys_, 2, c, c <= 39 ? "\xCD" : " ");
    print_at(sys_, 2, 51, std::string(16, ' '));
    return;
  }
  // Shown again where the time has taken them meanwhile.
  highlight_colour(sys_);
  for (int c = 40; c >= arrow_col_ && c >= 16; --c) {
    sys_.locate(2, c);
    sys_.print("\xAE");
  }
  normal_colour(sys_);
  minutes_left(clock_.elapsed());
}

// The second key of a typed number: a digit, or Enter for a number of one
// digit. No clock and no quit dialog here; only the minutes left are kept
// current.
int Module::number_entry(char first_digit) {
  rt::Wait<bool> w;
  w.keys = kSecondDigitKeys;
  w.refuse = [this] {
    end_notice();
    refusal_tone();
  };
  w.taken = [this](const std::optional<bool>&) { end_notice(); };
  w.clock = [this] {
    const double elapsed = clock_.elapsed();
    minutes_left(elapsed);
    section_tick(elapsed);
    return true;
  };
  const rt::Waited<bool> seen = rt::wait(sys_, w);
  const std::string text = *seen.action ? std::string{first_digit, seen.key[0]} : std::string{first_digit};
  return static_cast<int>(rt::text_value(text));
}

std::optional<Event> Module::directions_again() {
  const DirectionsPages& pages = directions_of_block();
  if (pages.empty()) {
    refusal_tone();
    return std::nullopt;
  }
  const rt::Screen question = sys_.screen();
  const double opened = now();
  std::size_t p = first_page_again(pages);
  while (p < pages.size()) {
    draw_directions_page(pages[p]);
    // Row 25 names the key that turns back, where there is a page to turn
    // back to.
    if (p > 0) {
      sys_.locate(25, 2);
      highlight_colour(sys_);
      sys_.print(kPagingKeys[0].legend);
      normal_colour(sys_);
    }
    for (;;) {
      continue_prompt();
      const Event event = page_key();
      if (event.kind == Event::kQuit || event.kind == Event::kTimeUp) return event;
      if (event.kind == Event::kDeclined) continue;
      if (rt::action_for(kPagingKeys, event.key) != Paging::kBack) {
        ++p;
        break;
      }
      if (p > 0) {
        --p;
        break;
      }
      refusal_tone();  // nothing before the first page
    }
  }
  restore_screen(question);
  if (mode_ == Mode::kLearning) {
    // Learning Mode times each question by itself: the reading does not
    // count against it, so the time bar is where it was.
    clock_.leave_out_since(opened);
  } else {
    // The section clock ran on while the pages were shown.
    catch_up_arrows();
  }
  return std::nullopt;
}

std::size_t Module::first_page_again(const DirectionsPages& pages) const {
  const test_two::PageTie* tie = nullptr;
  for (const test_two::PageTie& t : pair_.page_ties)
    if (q_ >= t.first && q_ <= t.last) tie = &t;
  if (!tie || tie->page < 1 || static_cast<std::size_t>(tie->page) > pages.size()) return 0;
  for (const std::string& line : pages[static_cast<std::size_t>(tie->page - 1)])
    if (line.starts_with(tie->heading)) return static_cast<std::size_t>(tie->page - 1);
  return 0;
}

Event Module::page_key() {
  rt::Wait<Command> w;
  w.quit_dialog = [this] { return quit_dialog(); };
  w.taken = [this](const std::optional<Command>&) { end_notice(); };
  w.clock = [this] {
    const double elapsed = clock_.elapsed();
    if (out_of_time(elapsed)) return false;
    section_tick(elapsed);
    return true;
  };
  const rt::Waited<Command> seen = rt::wait(sys_, w);
  if (seen.kind == rt::Waited<Command>::kTimeUp) return Event::of(Event::kTimeUp);
  if (seen.kind != rt::Waited<Command>::kKey)
    return Event::quit_dialog_answered(seen.kind == rt::Waited<Command>::kQuit);
  return Event::pressed(seen.key);
}

bool Module::accepted(const std::string& letter, int q) const {
  if (letter == "E" && q >= pair_.restricted_first && q <= pair_.restricted_last) return false;
  return is_answer_letter(letter);
}

Module::Step Module::record(const std::string& letter) {
  const bool changed = sheet_.stored(q_) != letter;
  ++attempts_;
  // Saved before the next key wait.
  sheet_.record(q_, letter, attempts_ == 1 && mode_ == Mode::kLearning);
  // The old answer loses its highlight.
  if (changed) choices(Highlight::kTried);
  answered_in_visit_ = true;
  answer_highlight_refresh();
  if (mode_ == Mode::kTesting || letter == "P") {
    attempts_ = kChances;
    return Step::kAfterAnswer;
  }
  return Step::kFeedback;
}

// Learning Mode: the letter is judged at once, then the tutoring screen
// with the explanation, the hint and the retry, or the correct answer.
Module::Step Module::feedback() {
  const std::string x = sheet_.stored(q_);
  const bool right = x[0] == key_letter(q_);
  sys_.locate(22, 16);
  highlight_colour(sys_);
  if (right) {
    sys_.print("(" + x + ") Correct!");
    sys_.beep();
  } else {
    sys_.print("(" + x + ") Wrong.");
    sys_.tone(50, 6);
  }
  normal_colour(sys_);
  draw_time_bar();
  if (!continue_key()) return Step::kQuit;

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
  // Y sets the question up again after its clock step: no directions, no
  // text loading, and the attempts of this visit kept.
  return step_for(ask(kTryAgain), Step::kSetupScreen, Step::kAfterAnswer);
}

std::string Module::keys_legend(std::span<const rt::KeyBinding<Command>> keys) {
  std::string legend;
  for (const rt::KeyBinding<Command>& b : keys)
    if (!b.legend.empty()) legend += (legend.empty() ? "" : "  ") + std::string(b.legend);
  sys_.locate(25, 2);
  highlight_colour(sys_);
  sys_.print(legend);
  normal_colour(sys_);
  return legend;
}

void Module::clear_keys_legend(const std::string& legend) {
  sys_.locate(25, 2);
  normal_colour(sys_);
  sys_.print(std::string(legend.size(), ' '));
}

void Module::navigation_legend() {
  rt::rule_line(sys_);
  sys_.locate(24, 2);
  sys_.print(std::string("[") + "\x1B" + "] Last passed  [" + "\x1A" + "] Next passed  [" + "\x18" +
             "] End of section  [" + "\x11" + "\xC4" + "\xD9" + "] Next question:");
  const int next = q_ == section_last_ ? 1 : q_ - section_first_ + 2;
  print_inverse(sys_, rt::number_print(static_cast<float>(next)));
}

Module::Step Module::after_answer() {
  for (;;) {
    navigation_legend();
    const Event event = clocked_key_wait(kAfterAnswerKeys);
    if (event.kind == Event::kQuit) return Step::kQuit;
    if (event.kind == Event::kTimeUp) return Step::kTimeUp;
    if (event.kind == Event::kDeclined) continue;
    if (event.kind == Event::kNumber) return go_to_number(event.number);

    switch (event.command) {
      case Command::kLeaveSection: {
        rt::rule_line(sys_);
        const Answer leave = ask(kLeaveSection);
        if (leave == Answer::kQuit) return Step::kQuit;
        if (leave == Answer::kYes) {
          // The pass ends here, without the end-of-section screen.
          attempts_ = 0;
          return Step::kSectionLeft;
        }
        break;
      }
      case Command::kLastPassed:
      case Command::kNextPassed:
        if (jump_to_passed(event.command == Command::kNextPassed ? 1 : -1)) return Step::kMoveOn;
        if (!no_more_message()) return Step::kQuit;
        break;
      case Command::kLetter:
        if (mode_ == Mode::kTesting && accepted(event.key, q_)) {
          changed_in_pass_ = true;
          return record(event.key);
        }
        refusal_tone();
        break;
      case Command::kNextQuestion:
        return Step::kMoveOn;
      case Command::kDigit:
      case Command::kQuitDialog:
      case Command::kDirections:
      case Command::kTimer:
        break;  // the wait has dealt with these
    }
  }
}

// A typed in-section number: the move on lands on it; out of range ("0",
// "00", above the section's count) on the next question.
Module::Step Module::go_to_number(int number) {
  const int saved = q_;
  q_ = number + section_first_ - 2;
  if (q_ < section_first_ - 1 || q_ > section_last_ - 1) {
    q_ = saved;
  } else if (q_ != saved) {
    texts_loaded_ = false;
  }
  show_next_number();
  return Step::kMoveOn;
}

bool Module::jump_to_passed(int direction) {
  for (int t = q_ + direction; t >= section_first_ && t <= section_last_; t += direction) {
    if (!sheet_.passed(t)) continue;
    texts_loaded_ = false;
    q_ = t - 1;
    show_next_number();
    return true;
  }
  return false;
}

// The number the move on brings, over the legend's.
void Module::show_next_number() {
  sys_.locate(24, 76);
  print_inverse(sys_, rt::number_print(static_cast<float>(q_ - section_first_ + 2)));
}

bool Module::no_more_message() {
  for (;;) {
    print_at(sys_, 24, 1, kBlank80);
    sys_.locate(24, 16);
    highlight_colour(sys_);
    sys_.print("No more passed questions.  Hit any key to continue ... ...");
    normal_colour(sys_);
    const Event event = plain_key_wait();
    if (event.kind != Event::kDeclined) return event.kind != Event::kQuit;
  }
}

Module::Step Module::move_on() {
  attempts_ = 0;
  ++q_;
  return q_ <= section_last_ ? Step::kSetup : Step::kSectionEnd;
}

Module::Step Module::section_end() {
  section_header(25);
  print_at(sys_, 10, 25, "End of " + std::string(pair_.section_word) + rt::number_print(static_cast<float>(section_)));
  rt::rule_line(sys_);
  // N: through the section again; its clock runs on.
  return step_for(ask(kLeaveSection), Step::kSectionLeft, Step::kSectionPass);
}

Module::Step Module::section_left() {
  // The section switch: the next questions become the section, with a
  // clock of their own.
  const int old_last = section_last_;
  ++section_;
  section_first_ = old_last + 1;
  section_last_ = pair_.question_count;
  q_ = old_last;
  // The section is over: no time of it is kept for a later start.
  clock_state_.seconds_left.erase(section_ - 1);
  clock_.stop();
  save_clock_file();
  // After the second section the pair is done.
  if (section_ != pair_.second_section) return Step::kExit;
  return step_for(ask(kNextSection), Step::kSectionPass, Step::kExit);
}

}  // namespace exam
