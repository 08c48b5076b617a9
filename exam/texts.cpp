// The question text files ("SAT" + pair code + group number) and the
// directions files ("MESS" + pair code + directions number), and the module's
// colours and texts for the question screen that testtwo/question_view draws.
#include <filesystem>
#include <system_error>
#include <vector>

#include "exam/steps.h"
#include "testtwo/question_view.h"

namespace exam {

std::string Module::read_text_line() { return testtwo::read_text_line(sys_, 1); }

bool Module::show_directions(int q) {
  const int number = directions_[q];
  if (number == 0) return true;
  const DirectionsPages& pages = directions_read_[number] = read_directions(number);
  for (const auto& page : pages)
    if (!directions_page(page)) return false;
  directions_[q] = 0;
  return true;
}

DirectionsPages Module::read_directions(int number) {
  sys_.open(1, "MESS" + std::string(pair_.code) + std::to_string(number), rt::FileMode::kInput);
  const float count = rt::text_value(sys_.read_line(1));
  // The page table holds as many pages as the file gives; a file that
  // promises more than it has fails at its end.
  DirectionsPages pages;
  for (long p = 1; static_cast<float>(p) <= count; ++p) {
    pages.emplace_back();
    for (std::string& line : pages.back()) line = read_text_line();
  }
  sys_.close(1);
  return pages;
}

const DirectionsPages& Module::directions_of_block() {
  static const DirectionsPages kNone;
  int number = 0;
  for (const Block& b : pair_.blocks)
    if (q_ >= b.first && q_ <= b.last) number = b.directions;
  if (number == 0) return kNone;
  if (auto it = directions_read_.find(number); it != directions_read_.end()) return it->second;
  // A block whose first question was never visited: its file is read now,
  // once. A missing file is no error here, only nothing to show.
  const std::string name = "MESS" + std::string(pair_.code) + std::to_string(number);
  std::error_code ec;
  if (!std::filesystem::exists(sys_.folder() / name, ec)) return directions_read_[number];
  return directions_read_[number] = read_directions(number);
}

void Module::load_question_texts(int q) {
  // An empty file reads nothing: the question shows whatever the table held
  // before.
  if (testtwo::read_question_file(sys_, 1, pair_.code, (q - 1) / kGroupSize, texts_)) texts_loaded_ = true;
}

const std::string& Module::text_line(int k) const {
  static const std::string kNone;
  if (k < 1 || k > kTextLines) return kNone;
  return texts_[k][position()];
}

bool Module::highlighted(std::string_view line, Highlight highlight) const {
  if (highlight == Highlight::kAll) return true;
  if (highlight == Highlight::kMarked && line.substr(0, 3) == "(" + sheet_.stored(q_) + ")") return true;
  return mode_ == Mode::kLearning && line.size() >= 3 && line[0] == '(' && line[2] == ')' &&
         sheet_.tried(q_, letter_code(static_cast<unsigned char>(line[1])));
}

namespace {

namespace view = testtwo::view;

// The foreground of a text line, highlighted or not.
int line_fg(bool highlighted) { return highlighted ? view::kHighlight : view::kNormal; }

}  // namespace

void Module::lead_block(int base) { view::lead_block(sys_, base, text_line(1)); }

void Module::choice_line(int i, Highlight highlight) {
  const std::string& line = text_line(i);
  // One colour for the whole line, decided on the line, not on the piece.
  // A struck-out choice is dim unless highlighted: a tried letter keeps its
  // highlight, and its mark says it is struck out.
  const bool lit = highlighted(line, highlight);
  const bool struck = sheet_.struck(q_, i - 1);
  view::choice(sys_, i - 1, line, lit || !struck ? line_fg(lit) : view::kDim, struck ? &view::kStruck : nullptr);
}

void Module::pass_line(Highlight highlight) { view::pass_line(sys_, line_fg(highlighted(view::kPassText, highlight))); }

void Module::choices(Highlight highlight) {
  for (int i = 2; i <= 6; ++i) choice_line(i, highlight);
  pass_line(highlight);
}

void Module::question_text_panel() {
  lead_block(view::kLeadBase);
  choices(Highlight::kMarked);
}

void Module::answer_highlight_refresh() {
  const std::string& answer = sheet_.stored(q_);
  if (answer == "P") {
    pass_line(Highlight::kMarked);
  } else if (answer.size() == 1 && answer[0] >= 'A' && answer[0] <= 'E') {
    choice_line(letter_code(static_cast<unsigned char>(answer[0])) + 1, Highlight::kMarked);
  }
}

void Module::explanation_panel() {
  const std::string& answer = sheet_.stored(q_);
  view::explanation_panel(sys_, answer,
                          text_line(answer.empty() ? 0 : letter_code(static_cast<unsigned char>(answer[0])) + 7));
}

void Module::hint_panel() { view::hint_panel(sys_, text_line(7)); }

void Module::correct_answer_first() {
  const char key = key_letter(q_);
  view::correct_answer_panel(sys_, std::string(1, key), text_line(letter_code(static_cast<unsigned char>(key)) + 7),
                             view::LabelEnd::kBlanked);
}

void Module::correct_answer_second() {
  view::solution_panel(sys_, std::string(1, key_letter(q_)), text_line(8), text_line(9), view::LabelEnd::kBlanked);
}

void Module::draw_directions_page(const std::array<std::string, kPageLines>& page) {
  section_header(25);
  for (int j = 1; j <= kPageLines; ++j)
    view::directions_line(sys_, j, page[j - 1], line_fg(highlighted(page[j - 1], Highlight::kMarked)));
}

bool Module::directions_page(const std::array<std::string, kPageLines>& page) {
  draw_directions_page(page);
  return continue_key();
}

}  // namespace exam
