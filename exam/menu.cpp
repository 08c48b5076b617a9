// The screens before the questions: the module menu and the mode screen.
#include <algorithm>

#include "exam/steps.h"
#include "runtime/handover.h"
#include "testtwo/history.h"

namespace exam {

namespace {

enum class MenuChoice { kTakeTest, kErase };
constexpr rt::KeyBinding<MenuChoice> kFullMenuKeys[] = {{"A", MenuChoice::kTakeTest}, {"B", MenuChoice::kErase}};
constexpr rt::KeyBinding<MenuChoice> kShortMenuKeys[] = {{"A", MenuChoice::kTakeTest}};

enum class ModeChoice { kTesting, kLearning, kBack };
constexpr rt::KeyBinding<ModeChoice> kModeKeys[] = {
    {"A", ModeChoice::kTesting},
    {"B", ModeChoice::kLearning},
    {"C", ModeChoice::kBack},
};

// The keys of the question whether Learning Mode may replace timed
// answers: only Y does; N, Enter (the default) and Esc leave them.
enum class Replace { kYes, kNo };
constexpr rt::KeyBinding<Replace> kReplaceKeys[] = {
    {"Y", Replace::kYes},
    {"N", Replace::kNo},
    {std::string_view(&rt::key::kEnter, 1), Replace::kNo},
    {rt::key::kEscKey, Replace::kNo},
};

// Row 25 of the mode screen: from column 2, with the default after it, short
// of the last column.
constexpr int kReplaceColumn = 2;
std::string replace_question(const std::string& file) {
  return "Learning Mode replaces the timed answers in " + file + "; HISTORY keeps them [Y/N]? ";
}

}  // namespace

// A key of the table, other keys refused; Esc runs the quit dialog, and a
// declined one clears rows 23 and 24. None when the quit was confirmed.
template <typename Action>
std::optional<Action> Module::menu_key(std::span<const rt::KeyBinding<Action>> keys) {
  for (;;) {
    const Event event = plain_key_wait();
    if (event.kind == Event::kQuit) return std::nullopt;
    if (event.kind == Event::kDeclined) {
      prompt_area_clearing();
      continue;
    }
    if (const std::optional<Action> action = rt::action_for(keys, event.key)) return action;
    refusal_tone();
  }
}

Module::Step Module::module_menu() {
  section_header(25);
  history_row_shown_ = false;
  sheet_.forget_first_attempts();
  sheet_.load();
  read_clock_file();
  // Extended time is named while it is not the usual.
  if (time_factor_ != 1.0) {
    const std::string text = "Extended time: " + std::to_string(static_cast<int>(kTimeLimitMinutes * time_factor_)) +
                             " minutes a section (x" + rt::handover::time_factor_text(time_factor_) + ")";
    print_at(sys_, 25, rt::kCols - static_cast<int>(text.size()), text);
  }
  // Before any answer: a folder that cannot take a save's temporary file
  // is told now, not after half an hour of answers.
  check_saving();

  const bool full = sheet_.answers_exist();
  if (full) {
    print_at(sys_, 5, 25, "[A]   Take test", true);
    print_at(sys_, 7, 25, "[B]   Erase existing answers", true);
    print_at(sys_, 9, 25, "[Esc] Quit to main menu", true);
  }
  // A history that cannot keep this run's attempt is told before anything
  // is answered, once a run.
  if (!history_told_) {
    const testtwo::history::Kept state = sheet_.history_state();
    if (!state.ok()) {
      history_row(testtwo::history::what_is_wrong(state) + ": this attempt is not kept in it.");
      history_told_ = true;
    }
  }
  if (full) {
    for (;;) {
      const std::optional<MenuChoice> choice = menu_key<MenuChoice>(kFullMenuKeys);
      if (!choice) return Step::kQuit;
      if (*choice == MenuChoice::kTakeTest) return Step::kModeScreen;
      // One key next to Take test must not wipe the pair: Erase asks first.
      const std::optional<bool> erase = erase_asked();
      if (!erase) return Step::kQuit;
      if (!*erase) continue;
      // Nothing is erased that the history does not hold.
      const testtwo::history::Kept kept = sheet_.keep_for_new_attempt();
      if (kept.ok()) {
        // What the row said no longer holds.
        if (history_row_shown_) history_row("");
        break;
      }
      history_row(testtwo::history::what_is_wrong(kept) + ": the answers are not erased.");
      history_told_ = true;
    }
    sys_.locate(7, 25);
    highlight_colour(sys_);
    sys_.beep();
    sys_.print("Answers have been removed." + kBlank10);
    normal_colour(sys_);
    sheet_.erase([this] { sys_.tone(50, 0.1); });
    // A fresh start: no time left is kept, and the answers have no factor.
    clock_state_ = {};
    save_clock_file();
  }

  print_at(sys_, 5, 25, "[A]   Take test", true);
  print_at(sys_, 9, 25, kBlank10 + kBlank10 + kBlank10, true);
  print_at(sys_, 7, 25, "[Esc] Quit to main menu        ", true);
  return menu_key<MenuChoice>(kShortMenuKeys) ? Step::kModeScreen : Step::kQuit;
}

void Module::history_row(const std::string& words) {
  const rt::Screen& shown = sys_.screen();
  const int row = shown.cursor_row(), col = shown.cursor_col();
  print_at(sys_, 25, 1, kBlank80.substr(0, 79));
  sys_.locate(25, 2);
  highlight_colour(sys_);
  // Short of the last column, so that the row never scrolls.
  sys_.print(words.substr(0, 78));
  normal_colour(sys_);
  history_row_shown_ = !words.empty();
  sys_.locate(row, std::min(col, rt::kCols));
}

std::optional<bool> Module::erase_asked() {
  draw_prompt("Erase the answers of Sections " + std::to_string(pair_.first_section) + " and " +
                  std::to_string(pair_.second_section) + " [Y/N]? ",
              false, true);
  const Event event = plain_key_wait();
  if (event.kind == Event::kQuit) return std::nullopt;
  // Anything but Y, also Enter for the default and a declined quit dialog,
  // leaves the menu as it was.
  prompt_area_clearing();
  return event.kind == Event::kKey && rt::key_matches("Y", event.key);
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

  std::optional<ModeChoice> choice;
  for (;;) {
    choice = menu_key<ModeChoice>(kModeKeys);
    if (!choice) return Step::kQuit;
    // Learning Mode over timed answers begins a new attempt: only when the
    // student says so, and when the history holds the timed ones.
    if (*choice != ModeChoice::kLearning || !sheet_.holds_answers() || clock_state_.learning_answers) break;
    if (timed_answers_replaced()) break;
  }
  switch (*choice) {
    case ModeChoice::kTesting:
      mode_ = Mode::kTesting;
      break;
    case ModeChoice::kLearning:
      mode_ = Mode::kLearning;
      one_moment();
      sheet_.forget_tries();
      // Learning Mode is untimed: a timed section left unfinished starts
      // afresh next time.
      clock_state_.seconds_left.clear();
      save_clock_file();
      break;
    case ModeChoice::kBack:
      return Step::kMenu;
  }
  return Step::kSectionPass;
}

bool Module::timed_answers_replaced() {
  const rt::Screen shown = sys_.screen();
  const std::string question = replace_question(sheet_.file());
  print_at(sys_, 25, 1, kBlank80.substr(0, rt::kCols - 1));
  sys_.locate(25, kReplaceColumn);
  highlight_colour(sys_);
  sys_.print(question);
  print_inverse(sys_, " N ");
  rt::Wait<Replace> w;
  w.keys = kReplaceKeys;
  w.refuse = [this] { refusal_tone(); };
  if (rt::wait(sys_, w).action != Replace::kYes) {
    rt::restore_screen(sys_, shown);
    return false;
  }
  sys_.locate(25, kReplaceColumn + static_cast<int>(question.size()));
  print_inverse(sys_, " Y ");
  // Nothing is replaced that the history does not hold.
  const testtwo::history::Kept kept = sheet_.keep_for_new_attempt();
  if (kept.ok()) return true;
  rt::restore_screen(sys_, shown);
  history_row(testtwo::history::what_is_wrong(kept) + ": the answers are not replaced.");
  return false;
}

}  // namespace exam
