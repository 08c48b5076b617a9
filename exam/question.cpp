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
// wait shows the block's directions pages inside the wait (and after them,
// with F1 on a page, the page of all the keys), then puts the screen back
// and the wait goes on. So do the student's tools there: M marks the
// question for review, X and a letter strike a choice out, O shows the
// section's overview, where a typed number leaves for the move on as at
// the after-answer wait.
// T hides or shows the timer in Testing Mode, inside the wait too.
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

// Row 25 of the question screen names the keys of its wait, in the order
// of the table: the most useful first, and those that do not fit left for
// the keys page.
constexpr std::string_view kDirectionsLegend = "[F1] or [R] Directions";
constexpr std::string_view kMarkLegend = "[M] Mark";
constexpr std::string_view kStrikeLegend = "[X] Strike out";
constexpr std::string_view kOverviewLegend = "[O] Overview";
// Row 25 up to column 79: the last cell of the screen is never written.
constexpr std::size_t kLegendWidth = 78;

// The answer wait takes only Esc, the answer letters, the directions key
// and the tools; other keys, also the arrows, are refused inside the wait.
// F1 has the letter R beside it for terminals that keep F1 for themselves.
constexpr rt::KeyBinding<Command> kAnswerKeys[] = {
    {kF1Key, Command::kDirections, kDirectionsLegend},
    {"M", Command::kMark, kMarkLegend},
    {"X", Command::kStrike, kStrikeLegend},
    {"O", Command::kOverview, kOverviewLegend},
    {"T", Command::kTimer},
    {"A", Command::kLetter},
    {"B", Command::kLetter},
    {"C", Command::kLetter},
    {"D", Command::kLetter},
    {"E", Command::kLetter},
    {"P", Command::kLetter},
    {kEscKey, Command::kQuitDialog},
    {"R", Command::kDirections},
};

constexpr rt::KeyBinding<Command> kAfterAnswerKeys[] = {
    {kF1Key, Command::kDirections, kDirectionsLegend},
    {"M", Command::kMark, kMarkLegend},
    {"X", Command::kStrike, kStrikeLegend},
    {"O", Command::kOverview, kOverviewLegend},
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

// A practice run asks one listed question after another: no overview of a
// section, no way to another question but Enter to the next of the list.
constexpr rt::KeyBinding<Command> kPracticeAnswerKeys[] = {
    {kF1Key, Command::kDirections, kDirectionsLegend},
    {"M", Command::kMark, kMarkLegend},
    {"X", Command::kStrike, kStrikeLegend},
    {"T", Command::kTimer},
    {"A", Command::kLetter},
    {"B", Command::kLetter},
    {"C", Command::kLetter},
    {"D", Command::kLetter},
    {"E", Command::kLetter},
    {"P", Command::kLetter},
    {kEscKey, Command::kQuitDialog},
    {"R", Command::kDirections},
};

constexpr rt::KeyBinding<Command> kPracticeAfterKeys[] = {
    {kF1Key, Command::kDirections, kDirectionsLegend},
    {"M", Command::kMark, kMarkLegend},
    {"X", Command::kStrike, kStrikeLegend},
    {kEscKey, Command::kQuitDialog},
    {kEnterKey, Command::kNextQuestion},
    {"R", Command::kDirections},
    {"T", Command::kTimer},
};

// The keys the question screen's wait deals with itself: they leave the
// legend on row 25.
bool kept_in_wait(Command c) {
  return c == Command::kDirections || c == Command::kMark || c == Command::kStrike || c == Command::kOverview ||
         c == Command::kTimer;
}

// The page of all the keys of the question screen, the last of the
// directions shown again: one line per key, in this one table.
struct KeyHelp {
  std::string_view keys;
  std::string_view does;
  // What the key does in a practice run; empty: a practice run has no such key.
  std::string_view in_practice;
};
constexpr KeyHelp kKeysPage[] = {
    {"A-E", "Answer; in Testing Mode another letter changes it", "Answer"},
    {"P", "Pass the question", "Pass the question"},
    {"M", "Mark the question for review, or unmark it", "Mark the question, or unmark it"},
    {"X, then A-E", "Strike out that choice, or restore it", "Strike out that choice, or restore it"},
    {"O", "The section's overview: a number there goes to it", ""},
    {"T", "Testing Mode: hide or show the minutes and time bar", ""},
    {"F1 or R", "The directions again; F1 on their pages: this page",
     "The directions again; F1 on their pages: this page"},
    {"Esc", "Quit to main menu", "End the practice: its summary"},
    {"", "After answering:", "After answering:"},
    {"Enter", "The next question", "The next question of the practice"},
    {"\x1B and \x1A", "The last or next passed or marked question", ""},
    {"\x18", "End of the section", ""},
    {"0-9", "Go to that question: two digits, or one and Enter", ""},
};
constexpr int kKeysColumn = 16;
constexpr int kKeysDoesColumn = 29;
constexpr bool keys_page_fits() {
  for (const KeyHelp& k : kKeysPage)
    if (k.keys.size() + 2 > kKeysDoesColumn - kKeysColumn ||
        kKeysDoesColumn + std::max(k.does.size(), k.in_practice.size()) > rt::kCols)
      return false;
  return true;
}
static_assert(keys_page_fits(), "a line of the keys page runs into column 80");

// The mark of a question marked for review, left of its title.
constexpr std::string_view kMarkedWord = "\x04 MARKED";
constexpr int kMarkedColumn = 12;

// The overview: nine questions a column, every other row from row 4.
constexpr int kOverviewRows = 9;
constexpr int kOverviewFirstRow = 4;
constexpr int kOverviewFirstColumn = 12;
constexpr int kOverviewColumnWidth = 13;
constexpr std::string_view kOverviewKey = "A-E your answer  P passed  - not answered  \x04 marked  \x10 this question";
constexpr std::string_view kOverviewLegendText = "Type a question's number to go to it    [Esc] Back to the question";

enum class OverviewKey { kDigit, kBack };
constexpr rt::KeyBinding<OverviewKey> kOverviewKeys[] = {
    {"0", OverviewKey::kDigit}, {"1", OverviewKey::kDigit}, {"2", OverviewKey::kDigit},    {"3", OverviewKey::kDigit},
    {"4", OverviewKey::kDigit}, {"5", OverviewKey::kDigit}, {"6", OverviewKey::kDigit},    {"7", OverviewKey::kDigit},
    {"8", OverviewKey::kDigit}, {"9", OverviewKey::kDigit}, {kEscKey, OverviewKey::kBack},
};

// What row 25 asks while X waits for its letter.
constexpr std::string_view kStrikePrompt = "Strike out or restore which choice? [A]-[E]";

// The keys of a directions page shown again: back a page, or the quit
// dialog; any other key turns to the next page.
// F1 (or R) turns to the page of all the keys.
enum class Paging { kBack, kQuitDialog, kKeys };
constexpr rt::KeyBinding<Paging> kPagingKeys[] = {
    {kUpArrow, Paging::kBack, "[\x18] Previous page"},
    {kEscKey, Paging::kQuitDialog},
    {kF1Key, Paging::kKeys, "[F1] All keys"},
    {"R", Paging::kKeys},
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
  choices_on_screen_ = true;
  // Reading directions, loading texts and drawing do not count against the
  // section.
  clock_.leave_out_since(setup_start);
  return Step::kAnswerWait;
}

void Module::question_title() {
  // Before the title, whose line end leaves the cursor where it always has.
  if (sheet_.marked(q_)) review_mark();
  testtwo::view::title(sys_, in_section(q_));
}

void Module::review_mark() {
  sys_.locate(1, kMarkedColumn);
  if (sheet_.marked(q_)) {
    highlight_colour(sys_);
    sys_.print(kMarkedWord);
  } else {
    normal_colour(sys_);
    sys_.print(std::string(kMarkedWord.size(), ' '));
  }
  normal_colour(sys_);
}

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
    const Event event = clocked_key_wait(practice_ ? std::span<const rt::KeyBinding<Command>>(kPracticeAnswerKeys)
                                                   : std::span<const rt::KeyBinding<Command>>(kAnswerKeys));
    if (event.kind == Event::kQuit) return Step::kQuit;
    if (event.kind == Event::kTimeUp) return Step::kTimeUp;
    if (event.kind == Event::kDeclined) {
      prompt_area_clearing();
      continue;
    }
    // A number typed on the overview: the question is left as it is, not
    // answered, as a passed one is left after answering.
    if (event.kind == Event::kNumber) return go_to_number(event.number);
    if (accepted(event.key, q_)) return record(event.key);
    refusal_tone();
  }
}

// The wait of the question screen: a key of the table, with row 2 kept
// fresh; other keys are refused in the wait. Esc runs the quit dialog, a
// digit the number entry, and the directions key shows the pages and goes
// on waiting; so do the tools, M, X and O.
Event Module::clocked_key_wait(std::span<const rt::KeyBinding<Command>> keys) {
  std::string legend = keys_legend(keys);
  // The legend goes with the key that ends the wait; the directions pages
  // and the overview put it back with the rest of the screen.
  const auto taken = [&](const std::optional<Command>& command) {
    if (!command || !kept_in_wait(*command)) clear_keys_legend(legend);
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
      case Command::kMark:
        sheet_.toggle_mark(q_);
        review_mark();
        continue;
      case Command::kStrike: {
        // Only where the choices are on screen, not on the tutoring screen.
        if (!choices_on_screen_) {
          refusal_tone();
          continue;
        }
        clear_keys_legend(legend);
        const std::optional<Event> out = strike_out();
        if (out) return *out;
        legend = keys_legend(keys);
        continue;
      }
      case Command::kOverview:
        if (std::optional<Event> out = overview()) return *out;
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
  int arrow = 0;
  if ((!answered_in_visit_ || changed_in_pass_) && elapsed <= seconds + clock_.bar_start()) {
    const int col = arrow_column(elapsed);
    if (col >= 16 && col <= 40) arrow = col;
  }
  const float minutes = mode_ == Mode::kTesting && !timer_hidden() ? minutes_at(elapsed) : -1;
  const double t = now();
  // Nothing on screen changed since the row was drawn, and neither the
  // arrow, nor the second of the time of day, nor the minutes would: the
  // row is as it would be drawn, so a wake costs only these sums.
  const ClockRowDrawn same{sys_.screen().version(), arrow, minutes};
  if (clock_row_drawn_ == same && t < time_text_due_) return;
  if (arrow != 0) {
    arrow_col_ = std::min(arrow_col_, arrow);
    if (!timer_hidden()) {
      sys_.locate(2, arrow);
      highlight_colour(sys_);
      sys_.print("\xAE", true);
      normal_colour(sys_);
    }
  }
  // The time of day is read again only when its second may have changed,
  // and the minutes are formatted only when they change: drawing the same
  // text again changes nothing on screen, so a wait wakes for little.
  if (t >= time_text_due_) {
    const double of_day = sys_.seconds_of_day();
    time_text_ = rt::System::time_of_day(of_day);
    time_text_due_ = t + (1.0 - (of_day - std::floor(of_day)));
  }
  sys_.locate(2, 68);
  highlight_colour(sys_);
  sys_.print(time_text_, true);
  normal_colour(sys_);
  minutes_left(elapsed);
  clock_row_drawn_ = ClockRowDrawn{sys_.screen().version(), arrow, minutes};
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

std::optional<Event> Module::strike_out() {
  sys_.locate(25, 2);
  highlight_colour(sys_);
  sys_.print(kStrikePrompt);
  normal_colour(sys_);
  // Any key; Esc too is only a key here.
  const Event event = wait({.clock = true, .save_first = false, .quit_dialog = false});
  sys_.locate(25, 2);
  sys_.print(std::string(kStrikePrompt.size(), ' '));
  if (event.kind == Event::kTimeUp) return event;
  const std::string letter = capital(event.key);
  if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'E' && accepted(letter, q_)) {
    const int c = letter_code(static_cast<unsigned char>(letter[0]));
    sheet_.toggle_strike(q_, c);
    choice_line(c + 1, Highlight::kMarked);
  } else {
    refusal_tone();
  }
  return std::nullopt;
}

std::optional<Event> Module::overview() {
  const rt::Screen question = sys_.screen();
  const double opened = now();
  draw_overview();
  rt::Wait<OverviewKey> w;
  w.keys = kOverviewKeys;
  w.refuse = [this] { refusal_tone(); };
  // Testing Mode: the section's time runs on here, and its end ends the
  // section as at the question.
  w.clock = [this] {
    const double elapsed = clock_.elapsed();
    minutes_left(elapsed);
    return !out_of_time(elapsed);
  };
  const rt::Waited<OverviewKey> seen = rt::wait(sys_, w);
  if (seen.kind == rt::Waited<OverviewKey>::kTimeUp) return Event::of(Event::kTimeUp);
  if (seen.action == OverviewKey::kDigit) {
    // As at the after-answer wait: the digit shown, then the second key.
    sys_.locate(24, 77);
    print_inverse(sys_, seen.key + "  ");
    return Event::typed(number_entry(seen.key[0]));
  }
  back_to_question(question, opened);
  return std::nullopt;
}

void Module::draw_overview() {
  section_header(25);
  minutes_left(clock_.elapsed());
  sys_.locate(2, kOverviewFirstColumn);
  highlight_colour(sys_);
  sys_.print("SECTION OVERVIEW");
  normal_colour(sys_);
  for (int t = section_first_; t <= section_last_; ++t) {
    const int i = t - section_first_;
    const int row = kOverviewFirstRow + 2 * (i % kOverviewRows);
    const int col = kOverviewFirstColumn + kOverviewColumnWidth * (i / kOverviewRows);
    const std::string& stored = sheet_.stored(t);
    const std::string number = std::to_string(in_section(t));
    const std::string entry = std::string(number.size() < 2 ? " " : "") + number + " " +
                              (stored.empty() ? std::string("-") : stored) + " " + (sheet_.marked(t) ? "\x04" : " ");
    sys_.locate(row, col);
    if (t == q_) {
      highlight_colour(sys_);
      sys_.print("\x10");
      print_inverse(sys_, entry);
    } else {
      sys_.print(" " + entry);
    }
  }
  sys_.locate(22, 1 + (rt::kCols - static_cast<int>(kOverviewKey.size())) / 2);
  sys_.print(kOverviewKey);
  rt::rule_line(sys_);
  sys_.locate(24, 2);
  sys_.print(kOverviewLegendText);
  normal_colour(sys_);
}

std::optional<Event> Module::directions_again() {
  const DirectionsPages& pages = directions_of_block();
  if (pages.empty()) {
    refusal_tone();
    return std::nullopt;
  }
  const rt::Screen question = sys_.screen();
  const double opened = now();
  // After the last page, reached only with F1 from any of them: the keys.
  const std::size_t keys_page = pages.size();
  std::size_t p = first_page_again(pages);
  for (bool done = false; !done;) {
    if (p == keys_page) {
      draw_keys_page();
    } else {
      draw_directions_page(pages[p]);
    }
    // Row 25 names the key that turns back, where there is a page to turn
    // back to, and the one to the keys, where that is not the page shown.
    std::string legend;
    for (const rt::KeyBinding<Paging>& b : kPagingKeys) {
      if (b.legend.empty() || (b.action == Paging::kBack && p == 0) || (b.action == Paging::kKeys && p == keys_page))
        continue;
      legend += (legend.empty() ? "" : "  ") + std::string(b.legend);
    }
    sys_.locate(25, 2);
    highlight_colour(sys_);
    sys_.print(legend);
    normal_colour(sys_);
    for (;;) {
      continue_prompt();
      const Event event = page_key();
      if (event.kind == Event::kQuit || event.kind == Event::kTimeUp) return event;
      if (event.kind == Event::kDeclined) continue;
      const std::optional<Paging> paging = rt::action_for(kPagingKeys, event.key);
      if (paging == Paging::kKeys && p != keys_page) {
        p = keys_page;
        break;
      }
      if (paging != Paging::kBack) {
        // Any other key turns on; past the last page (or the keys page) the
        // question is back.
        if (p + 1 >= keys_page) {
          done = true;
        } else {
          ++p;
        }
        break;
      }
      if (p > 0) {
        --p;
        break;
      }
      refusal_tone();  // nothing before the first page
    }
  }
  back_to_question(question, opened);
  return std::nullopt;
}

void Module::back_to_question(const rt::Screen& question, double opened) {
  rt::restore_screen(sys_, question);
  if (mode_ == Mode::kLearning) {
    // Learning Mode times each question by itself: the time away does not
    // count against it, so the time bar is where it was.
    clock_.leave_out_since(opened);
  } else {
    // The section clock ran on while the question was away.
    catch_up_arrows();
  }
}

void Module::draw_keys_page() {
  section_header(25);
  sys_.locate(3, kKeysColumn);
  highlight_colour(sys_);
  sys_.print("THE KEYS OF THE QUESTION SCREEN");
  normal_colour(sys_);
  int row = 5;
  for (const KeyHelp& k : kKeysPage) {
    if (practice_ && k.in_practice.empty()) continue;
    const std::string_view does = practice_ ? k.in_practice : k.does;
    if (k.keys.empty()) ++row;  // a heading stands apart
    print_at(sys_, row, kKeysColumn, k.keys.empty() ? does : k.keys);
    if (!k.keys.empty()) print_at(sys_, row, kKeysDoesColumn, does);
    ++row;
  }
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
  if (practice_ && right && practice_right_at_ == 0) practice_right_at_ = attempts_;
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
  choices_on_screen_ = false;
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
  for (const rt::KeyBinding<Command>& b : keys) {
    if (b.legend.empty() || (b.action == Command::kStrike && !choices_on_screen_)) continue;
    const std::string next = (legend.empty() ? "" : "  ") + std::string(b.legend);
    // What does not fit is on the keys page.
    if (legend.size() + next.size() <= kLegendWidth) legend += next;
  }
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
  if (practice_) return practice_after_answer();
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
      case Command::kMark:
      case Command::kStrike:
      case Command::kOverview:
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
    if (!sheet_.passed(t) && !sheet_.marked(t)) continue;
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
  // The words name the marks only where the section has some.
  bool marks = false;
  for (int t = section_first_; t <= section_last_; ++t) marks = marks || sheet_.marked(t);
  for (;;) {
    print_at(sys_, 24, 1, kBlank80);
    sys_.locate(24, marks ? 12 : 16);
    highlight_colour(sys_);
    sys_.print(marks ? "No more passed or marked questions.  Hit any key to continue ... ..."
                     : "No more passed questions.  Hit any key to continue ... ...");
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

Module::Step Module::practice_after_answer() {
  practice_over_ = true;
  for (;;) {
    rt::rule_line(sys_);
    print_at(sys_, 24, 1, kBlank80);
    sys_.locate(24, 2);
    sys_.print(std::string("[") + "\x11\xC4\xD9" +
               (practice_place_ < practice_count_ ? "] Next question" : "] The summary"));
    const std::string place = "Practice: " + std::to_string(practice_place_) + " of " + std::to_string(practice_count_);
    print_at(sys_, 24, 79 - static_cast<int>(place.size()), place);
    const Event event = clocked_key_wait(kPracticeAfterKeys);
    if (event.kind == Event::kQuit) return Step::kQuit;
    if (event.kind == Event::kKey && event.command == Command::kNextQuestion) return Step::kMoveOn;
  }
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
