// The test module's run state and its steps. One object lives for one run
// of the program; everything in it is lost when it starts another program,
// except what Save writes to the answer file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "exam/pair_data.h"
#include "runtime/runtime.h"

namespace exam {

enum class Mode { kTesting, kLearning };

inline constexpr int kTimeLimitMinutes = 30;
inline constexpr double kMinutesLeftFrom = 30.99;
inline constexpr int kChances = 5;
inline constexpr int kTextLines = 12;  // per question in a question text file
inline constexpr int kGroupSize = 5;
inline constexpr int kPageLines = 9;
// Longest part of a text line that any display shows (six pieces of 40);
// the rest of a longer line is dropped when it is read.
inline constexpr std::size_t kLongestShownLine = 240;

// Text at row, column in the current colours.
inline void print_at(rt::System& sys, int row, int col, std::string_view text, bool line_end = false) {
  sys.locate(row, col);
  sys.print(text, line_end);
}

inline const std::string kBlank10(10, ' ');
inline const std::string kBlank40(40, ' ');
inline const std::string kBlank80(80, ' ');

// Letter code of an answer letter: A-E are 1-5, P is 16.
inline int letter_code(unsigned char c) { return static_cast<int>(c) - 64; }

class Module {
 public:
  Module(rt::System& sys, const PairData& pair);
  // Runs the module to its end: it starts HUB6 or ends on the error screen.
  [[noreturn]] void run();

 private:
  // The steps of the program. Each returns the step that follows, so the
  // whole run is one loop: moving through any number of questions never
  // deepens the call stack.
  enum class Step {
    kMenu,
    kModeScreen,
    kSectionPass,
    kSetup,        // question set-up from its start
    kSetupScreen,  // the rest of the set-up, where a Learning-Mode retry comes back
    kAnswerWait,
    kRecord,  // answer recording of pending_letter_
    kAfterAnswer,
    kMoveOn,
    kSectionEnd,
    kFeedback,
    kRetryPrompt,
  };

  // --- start-up and menus (module.cpp) ---
  void start_up();
  Step module_menu();
  Step mode_screen();

  // --- answer file (answers.cpp) ---
  void load();
  void save();
  void erase();
  void scan_answers();
  bool may_save() const { return loaded_ && !saving_; }

  // --- screen frame and prompts (frame.cpp) ---
  void section_header(int col);
  void prompt_area_clearing();
  void refusal_tone();
  void one_moment();
  void plain_key_wait();
  void quit_dialog();
  [[noreturn]] void module_exit();
  void continue_prompt();
  // The Y/N prompts; `blank_row` blanks row 24 first (the section-end ones).
  void yes_no_prompt(std::string_view question, bool default_yes, bool blank_row);
  // A Y/N prompt asked until it has an answer: Y or N, Enter for the
  // default; Esc (the quit dialog declined) and other keys ask again.
  // `clear_after_escape` blanks rows 23 and 24 after a declined quit dialog.
  bool ask(std::string_view question, bool default_yes, bool blank_row, bool clear_after_escape);
  rt::TrapAction error_screen(const rt::Error& error);

  // --- texts and panels (texts.cpp) ---
  void show_directions(int q);
  void load_question_texts(int q);
  const std::string& text_line(int k) const;
  std::string read_text_line();
  void piece_printer(std::string_view line, int piece);
  void row_clear(int row);
  void text_block(int base, std::string_view line);
  void lead_block(int base);
  void choice_line(int i);
  void pass_line();
  void question_text_panel();
  void answer_highlight_refresh();
  void explanation_panel();
  void hint_panel();
  void correct_answer_first();
  void correct_answer_second();
  void directions_page(const std::array<std::string, kPageLines>& page);

  // --- the question loop, navigation and section ends (loop.cpp) ---
  Step section_pass();
  Step setup();
  Step setup_screen();
  Step answer_wait();
  Step record();
  Step after_answer();
  Step move_on();
  Step section_end();
  void section_switch();
  [[noreturn]] void time_up();
  void draw_time_bar();
  void question_title();
  std::string clocked_key_wait();
  void number_entry(char first_digit);
  bool passed(int t) const;
  // Next-passed (+1) and last-passed (-1) searches; false when none.
  bool jump_to_passed(int direction);
  void no_more_message();
  void navigation_legend();
  bool accepted(const std::string& letter, int q) const;
  bool verbal(int q) const { return q <= pair_.first_section_last; }
  int in_section(int q) const { return q - section_first_ + 1; }
  double now() { return sys_.timer(); }

  // --- Learning Mode (learning.cpp) ---
  Step feedback();
  Step retry_prompt();

  bool tried(int q, int code) const { return code >= 1 && code <= 16 && tried_[q][code]; }
  void mark_tried(int q, int code) {
    if ((code >= 1 && code <= 5) || code == 16) tried_[q][code] = true;
  }

  rt::System& sys_;
  const PairData& pair_;
  const std::string answer_file_;

  // Per question, indexed by the pair-wide number (entry 0 unused).
  std::vector<std::string> stored_;
  std::vector<std::string> first_attempt_;
  std::vector<std::array<bool, 17>> tried_;
  std::vector<int> seconds_;
  std::vector<int> directions_;
  std::vector<char> key_;

  Mode mode_ = Mode::kLearning;
  int section_ = 0;
  int section_first_ = 1;
  int section_last_ = 0;
  int q_ = 0;
  int attempts_ = 0;
  double section_clock_ = 0;
  bool clock_started_ = false;
  double setup_start_ = 0;
  double bar_start_ = 0;
  bool answered_in_visit_ = false;
  bool changed_in_pass_ = false;
  bool after_answer_wait_ = false;
  bool texts_loaded_ = false;
  bool leave_confirmed_ = false;
  bool go_next_ = false;
  bool ended_by_up_arrow_ = false;
  std::string last_key_;
  std::string dialog_key_;
  bool escape_used_ = false;
  bool answers_exist_ = false;
  std::string pending_letter_;

  // Text table: text line 1-12 by position 1-5 of the group read last.
  std::array<std::array<std::string, kGroupSize + 1>, kTextLines + 1> texts_{};
  int position_ = 1;
  bool highlight_all_ = false;
  bool redraw_mode_ = false;

  // Whether the stored answers may be written: only once a Load has
  // finished, and never from inside a failing Save.
  bool loaded_ = false;
  bool saving_ = false;
};

}  // namespace exam
