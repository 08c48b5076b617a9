// The test module's step machine: the module's run state and its steps.
// One object lives for one run of the program; everything in it is lost
// when it starts another program, except what the answer sheet saves.
// Its parts: the answer sheet (answer_sheet.h), the section clock
// (section_clock.h), the question screen's drawing (testtwo/question_view.h),
// the waits' events (events.h) and the colours (colours.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exam/answer_sheet.h"
#include "exam/colours.h"
#include "exam/events.h"
#include "exam/section_clock.h"
#include "runtime/runtime.h"
#include "testtwo/clock_file.h"
#include "testtwo/pairs.h"
#include "testtwo/practice.h"
#include "testtwo/question_file.h"

namespace exam {

using testtwo::Block;
using testtwo::PairData;
using testtwo::TextTable;

enum class Mode { kTesting, kLearning };

inline constexpr double kMinutesLeftFrom = 30.99;
// The warning comes when this many seconds of the section are left.
inline constexpr double kWarningSeconds = 5 * 60.0;
// A notice on row 25 stands this many seconds, or until the next key.
inline constexpr double kNoticeSeconds = 10.0;
inline constexpr int kChances = 5;
inline constexpr int kTextLines = test_two::kLinesPerQuestion;
inline constexpr int kGroupSize = test_two::kGroupSize;
inline constexpr int kPageLines = test_two::kLinesPerPage;

// The pages of one directions file, as read.
using DirectionsPages = std::vector<std::array<std::string, kPageLines>>;

// How a display colours its text lines.
enum class Highlight {
  // The rule of every display: a line that begins with the marker of the
  // stored answer, or in Learning Mode of a tried letter.
  kMarked,
  // Only the tried letters: the choices drawn again after the answer
  // changed, so that the old answer loses its highlight.
  kTried,
  // Every line: the lead line and the tutoring panels.
  kAll,
};

class Module {
 public:
  Module(rt::System& sys, const PairData& pair);
  // Runs the module to its end: it starts HUB6 or ends on the error screen.
  [[noreturn]] void run();

  // A practice run (practice.cpp): the module set up for it, then one
  // question of the pair at a time in Learning Mode, with neither the answer
  // file nor the clock file written and no attempt kept. `place` and
  // `count` say where in the run's list the question stands; `quit` is set
  // when Esc and Y ended the run on it.
  void start_practice();
  testtwo::practice::Ended practise(int q, int place, int count, bool& quit);

 private:
  // The steps of the program. Each returns the step that follows, so the
  // whole run is one loop in run(): moving through any number of questions
  // never deepens the call stack.
  enum class Step {
    kMenu,
    kModeScreen,
    kSectionPass,
    // The steps of one question, kSetup to kAfterAnswer, stand together.
    kSetup,        // question set-up from its start
    kSetupScreen,  // the rest of the set-up, where a Learning-Mode retry comes back
    kAnswerWait,
    kFeedback,
    kAfterAnswer,
    kMoveOn,
    kSectionEnd,   // the pass ran past the section's last question
    kSectionLeft,  // leaving the section was confirmed
    kTimeUp,
    // The ways out, both to HUB6 with the answers saved.
    kQuit,  // the quit dialog was confirmed
    kExit,  // the pair is done, or the time is up
  };
  // The answer to a Y/N prompt.
  enum class Answer { kYes, kNo, kQuit };
  // The step a Y/N answer leads to; a confirmed quit ends the run.
  static Step step_for(Answer answer, Step yes, Step no) {
    return answer == Answer::kQuit ? Step::kQuit : answer == Answer::kYes ? yes : no;
  }

  // --- the run and its ways out (module.cpp) ---
  void start_up();
  // The steps of one question, from its set-up to leaving its after-answer
  // wait, for the test and a practice run alike: the step that follows.
  Step question_step(Step step);
  static bool is_question_step(Step step) { return step >= Step::kSetup && step <= Step::kAfterAnswer; }
  [[noreturn]] void leave(Step how);
  Step time_up();
  rt::TrapAction error_screen(const rt::Error& error);
  // The error screen's words on what went wrong and with which file, in
  // rows the screen leaves free.
  void error_words(const rt::Error& error, bool retried);

  // --- the screens before the questions (menu.cpp) ---
  Step module_menu();
  Step mode_screen();
  template <typename Action>
  std::optional<Action> menu_key(std::span<const rt::KeyBinding<Action>> keys);
  // Asks on the prompt row whether to erase the pair's answers; only Y
  // does. None when the quit was confirmed instead.
  std::optional<bool> erase_asked();
  // Row 25 of the module menu, in the highlight colours: what keeps the
  // history from holding the attempts (blank for no words).
  void history_row(const std::string& words);
  // Learning Mode chosen over timed answers: row 25 asks whether to replace
  // them, and on Y the history keeps them first. True when Learning Mode
  // may begin; false (N, Esc, or a history that could not keep them, which
  // row 25 then names) leaves the mode screen as it was, but for that row.
  bool timed_answers_replaced();

  // --- the answer file (answers.cpp holds the sheet) ---
  // Saves the answers when a record changed since the last Save: run by
  // every key wait before it waits, after the screen has been sent.
  void keep_answers();
  // The answers saved (always, or only when a record changed), then the
  // clock file with the running section's time left.
  void keep_answers_and_clock(bool always);
  // Makes sure the answer file can be saved (its folder takes the
  // temporary file of a save) before any answer is given; nothing is
  // written.
  void check_saving();
  bool may_save() const { return sheet_.may_save(); }

  // --- screen frame, prompts and plain waits (frame.cpp) ---
  void section_header(int col);
  void prompt_area_clearing();
  void refusal_tone();
  void one_moment();
  // The module's one key wait, over the run time's (runtime/wait.h).
  Event wait(const WaitFor& what);
  Event plain_key_wait();
  // The rule line, the question at row 24, column 16 and the default answer
  // after it: the form of every Y/N prompt.
  void draw_prompt(std::string_view question, bool default_yes, bool blank_row);
  // Draws the quit dialog and waits for its answer; true for Y.
  bool quit_dialog();
  void continue_prompt();
  // The continue prompt until a key ends it (again after a declined quit
  // dialog); false when the quit was confirmed.
  bool continue_key();
  // A Y/N prompt asked until it has an answer: Y or N, Enter for the
  // default; Esc (the quit dialog declined) and other keys ask again.
  Answer ask(const Prompt& prompt);

  // --- texts and panels (texts.cpp) ---
  // Shows q's directions pages once; false when the quit was confirmed on one.
  bool show_directions(int q);
  void load_question_texts(int q);
  const std::string& text_line(int k) const;
  std::string read_text_line();
  bool highlighted(std::string_view line, Highlight highlight) const;
  void lead_block(int base);
  void choice_line(int i, Highlight highlight);
  void pass_line(Highlight highlight);
  void choices(Highlight highlight);
  void question_text_panel();
  void answer_highlight_refresh();
  void explanation_panel();
  void hint_panel();
  void correct_answer_first();
  void correct_answer_second();
  bool directions_page(const std::array<std::string, kPageLines>& page);
  void draw_directions_page(const std::array<std::string, kPageLines>& page);
  // The pages of a directions file, read from it the first time only.
  DirectionsPages read_directions(int number);
  // The pages of the block of q_ for showing again: read once per run,
  // none when the block has no directions file.
  const DirectionsPages& directions_of_block();
  // The directions key at a question: its block's pages, from the page tied
  // to the question (its passage, the facts it may use), then the question
  // as it was. An event only when the run does not go back to the wait:
  // the quit was confirmed or the time ran out.
  std::optional<Event> directions_again();
  // The page (from 0) the directions key opens for q_ in pages: its tie's,
  // when that page holds the tie's heading; else the first.
  std::size_t first_page_again(const DirectionsPages& pages) const;
  // A key of a re-shown directions page; Testing Mode keeps its clock.
  Event page_key();
  // The page after the directions shown again: every key of the question
  // screen.
  void draw_keys_page();

  // --- one question, from set-up to leaving it, and its section (question.cpp) ---
  Step section_pass();
  Step setup();
  Step setup_screen();
  Step answer_wait();
  Step record(const std::string& letter);
  Step feedback();
  Step after_answer();
  Step move_on();
  Step section_end();
  Step section_left();
  // The after-answer wait of a practice run: Enter goes on to the next
  // question of the list, the tools and the directions as in the test.
  Step practice_after_answer();
  Event clocked_key_wait(std::span<const rt::KeyBinding<Command>> keys);
  // Row 25: the legends of the keys of a wait, drawn while it waits and
  // blanked when it returns. Returns the text drawn.
  std::string keys_legend(std::span<const rt::KeyBinding<Command>> keys);
  void clear_keys_legend(const std::string& legend);
  void clock_row(double elapsed);
  int number_entry(char first_digit);
  Step go_to_number(int number);
  void draw_time_bar();
  void minutes_left(double elapsed);
  // The minutes left that row 2 shows at `elapsed` seconds of the section.
  float minutes_at(double elapsed) const;
  bool out_of_time(double elapsed) const { return mode_ == Mode::kTesting && clock_.used_up(elapsed); }
  // The arrows up to the time now, from the leftmost one shown, after the
  // bar was hidden for a while with the clock running.
  void catch_up_arrows();
  // The question screen put back after a screen shown over it since
  // `opened` (directions pages, the overview), with its time bar.
  void back_to_question(const rt::Screen& question, double opened);
  void question_title();
  // The column of the time bar's arrow at `elapsed` seconds of the section.
  int arrow_column(double elapsed) const;
  // T in Testing Mode: the minutes and the time bar's arrows hidden or
  // shown again; the clock runs on.
  void toggle_timer();
  bool timer_hidden() const { return timer_hidden_ && mode_ == Mode::kTesting; }

  // --- the section clock beyond the screen (clock.cpp) ---
  // The section's clock taken at its first question in Testing Mode: with
  // the time it had left when it was last left unfinished, if any.
  void start_section_clock();
  // What a wait that keeps the section clock does at every wake in Testing
  // Mode: the notice on row 25 shown and ended, the warning, the time left
  // kept each minute.
  void section_tick(double elapsed);
  // Row 25 over the keys' legend: a notice for kNoticeSeconds or until the
  // next key, then the row as it was.
  void show_notice(const std::string& text);
  void end_notice();
  // The notice forgotten, the row left as it is: the screen is cleared next.
  void end_notice_unseen();
  // The clock file: read at the module menu, written as the answers are.
  void read_clock_file();
  // The running Testing-Mode section's time left, into the clock state.
  void note_time_left();
  // Writes the clock state when the file does not hold it yet.
  void save_clock_file();

  // "MARKED" left of the title while q_ is marked for review.
  void review_mark();
  // X at a wait: the next key strikes out that choice or restores it; any
  // other key is refused. An event only when the time ran out meanwhile.
  std::optional<Event> strike_out();
  // The overview of the section's questions: Esc puts the question back as
  // it was; a typed number comes back as kNumber, and in Testing Mode the
  // time running out as kTimeUp.
  std::optional<Event> overview();
  void draw_overview();
  // Next (+1) and last (-1) passed or marked question; false when none.
  bool jump_to_passed(int direction);
  // False when the quit was confirmed on the message.
  bool no_more_message();
  void navigation_legend();
  void show_next_number();
  bool accepted(const std::string& letter, int q) const;
  bool verbal(int q) const { return q <= pair_.first_section_last; }
  int in_section(int q) const { return q - section_first_ + 1; }
  // q_'s place in its text group, 1-5.
  int position() const { return (q_ - 1) % kGroupSize + 1; }
  char key_letter(int q) const { return pair_.answer_key[q - 1]; }
  double now() { return clock_.now(); }

  rt::System& sys_;
  const PairData& pair_;
  AnswerSheet sheet_;

  // Per question, indexed by the pair-wide number (entry 0 unused): the
  // recommended seconds (times the extended-time factor) and the
  // directions number shown before it.
  std::vector<double> seconds_;
  std::vector<int> directions_;
  double time_factor_ = 1.0;

  Mode mode_ = Mode::kLearning;
  int section_ = 0;
  int section_first_ = 1;
  int section_last_ = 0;
  int q_ = 0;
  int attempts_ = 0;  // letters given in this visit to q_
  SectionClock clock_;
  // Row 2's texts as last formatted: the time of day until the moment its
  // second may change, the minutes left for the value they show.
  std::string time_text_;
  double time_text_due_ = -1;
  std::string minutes_text_;
  float minutes_shown_ = 0;
  // What row 2 was last drawn with, and the screen's version right after:
  // while the screen is unchanged since and none of these would change,
  // a wake draws nothing at all.
  struct ClockRowDrawn {
    std::uint64_t version = 0;
    int arrow = -1;  // the arrow's column, 0 for none
    float minutes = -1;
    bool operator==(const ClockRowDrawn&) const = default;
  };
  std::optional<ClockRowDrawn> clock_row_drawn_;
  bool answered_in_visit_ = false;
  bool changed_in_pass_ = false;  // an answer was changed in the after-answer wait
  bool texts_loaded_ = false;
  // The choices of q_ are on screen (not the tutoring screen): X may strike.
  bool choices_on_screen_ = false;

  // T hid the minutes and the arrows; for the run.
  bool timer_hidden_ = false;
  // The leftmost column the time bar's arrows have reached (shown or not);
  // 41 before the first.
  int arrow_col_ = 41;
  // The five-minute warning of the section has come (or was past at its start).
  bool warned_ = false;
  // The section minute whose time left was last kept.
  long kept_minute_ = 0;
  // The notice on row 25: waiting for the next wake, or shown with the row
  // it covers kept to put back.
  std::string notice_due_;
  std::optional<std::array<rt::Cell, rt::kCols>> notice_covers_;
  double notice_until_ = 0;
  // The clock file's state as this run has it, and as the file holds it
  // (none: no file, a damaged one, or something else under its name).
  testtwo::clock_file::State clock_state_;
  std::optional<testtwo::clock_file::State> clock_on_disk_;
  bool clock_saving_ = false;

  // Directions pages by directions number, kept once read: those shown
  // before a block and those shown again. No entry: not read yet.
  std::map<int, DirectionsPages> directions_read_;

  // Text table: text line 1-12 by position 1-5 of the group read last.
  std::array<std::array<std::string, kGroupSize + 1>, kTextLines + 1> texts_{};

  // The module menu has told what is wrong with the history (once a run).
  bool history_told_ = false;
  bool history_row_shown_ = false;  // row 25 of the menu holds such words now

  // A practice run: the question's place in the run's list, the try at
  // which it was first answered right (0: not yet), whether it has ended,
  // and the blocks whose directions the run has shown.
  bool practice_ = false;
  int practice_place_ = 0;
  int practice_count_ = 0;
  int practice_right_at_ = 0;
  bool practice_over_ = false;
  std::vector<int> practice_blocks_shown_;

  // On the error screen no key wait saves.
  bool in_error_screen_ = false;
  int error_screens_ = 0;  // error screens shown so far
};

}  // namespace exam
