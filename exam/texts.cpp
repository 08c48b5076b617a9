// The question text files ("SAT" + pair code + group number) and the
// directions files ("MESS" + pair code + directions number), and the panels
// that show them in pieces of 40 characters from column 16.
#include <filesystem>
#include <system_error>
#include <vector>

#include "exam/state.h"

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

void Module::piece_printer(std::string_view line, int piece, Highlight highlight) {
  sys_.print(std::string(15, ' '));
  // One colour for the whole line, decided on the line, not on the piece.
  line_colour(sys_, highlighted(line, highlight));
  const std::size_t start = 40 * static_cast<std::size_t>(piece - 1);
  if (start < line.size()) sys_.print(line.substr(start, 40));
  normal_colour(sys_);
}

void Module::row_clear(int row) {
  sys_.locate(row, 1);
  sys_.print(std::string(56, ' '), true);
}

void Module::text_block(int base, std::string_view line) {
  for (int r = 1; r <= 6; ++r) {
    row_clear(base + r);
    sys_.locate(base + r, 1);
    piece_printer(line, r, Highlight::kAll);
  }
}

void Module::lead_block(int base) {
  const std::string& line = text_line(1);
  // Bottom-aligned: the lead line always ends just above choice A.
  int k = 5;
  for (int r = 5; r >= 1; --r) {
    if (line.size() > 40 * static_cast<std::size_t>(r - 1)) {
      row_clear(base + k);
      sys_.locate(base + k, 1);
      piece_printer(line, r, Highlight::kAll);
      --k;
    }
  }
}

void Module::choice_line(int i, Highlight highlight) {
  const std::string& line = text_line(i);
  const int pieces = static_cast<int>(line.size() / 40) + 1;
  for (int r = 1; r <= pieces; ++r) {
    sys_.locate(2 * i + r + 3, 1);
    piece_printer(line, r, highlight);
  }
}

void Module::pass_line(Highlight highlight) {
  static constexpr std::string_view kPassLine = "(P) Pass";
  sys_.locate(18, 16);
  line_colour(sys_, highlighted(kPassLine, highlight));
  sys_.print(kPassLine, true);
  normal_colour(sys_);
}

void Module::choices(Highlight highlight) {
  for (int i = 2; i <= 6; ++i) choice_line(i, highlight);
  pass_line(highlight);
}

void Module::question_text_panel() {
  lead_block(2);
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

namespace {

// A letter in the inverse label box of a tutoring panel.
void label_box(rt::System& sys, std::string_view letter) { print_inverse(sys, " " + std::string(letter) + " "); }

}  // namespace

void Module::explanation_panel() {
  const std::string& answer = sheet_.stored(q_);
  print_at(sys_, 9, 16, "EXPLANATION OF INCORRECT ANSWER ");
  label_box(sys_, answer);
  sys_.print(":");
  text_block(9, text_line(answer.empty() ? 0 : letter_code(static_cast<unsigned char>(answer[0])) + 7));
}

void Module::hint_panel() {
  print_at(sys_, 16, 16, "HINT:", true);
  text_block(16, text_line(7));
}

void Module::correct_answer_first() {
  const char key = key_letter(q_);
  print_at(sys_, 16, 16, "CORRECT ANSWER ");
  label_box(sys_, std::string(1, key));
  sys_.print(":" + kBlank40, true);
  text_block(16, text_line(letter_code(static_cast<unsigned char>(key)) + 7));
}

void Module::correct_answer_second() {
  print_at(sys_, 9, 16, "CORRECT ANSWER ");
  label_box(sys_, std::string(1, key_letter(q_)));
  sys_.print(" SOLUTION & STRATEGY:" + kBlank40, true);
  text_block(9, text_line(8));
  // Starts on the last row of the first part and clears it.
  text_block(14, text_line(9));
}

void Module::draw_directions_page(const std::array<std::string, kPageLines>& page) {
  section_header(25);
  for (int j = 1; j <= kPageLines; ++j) {
    sys_.locate(2 * j + 2, 1);
    piece_printer(page[j - 1], 1, Highlight::kMarked);
    sys_.locate(2 * j + 3, 1);
    piece_printer(page[j - 1], 2, Highlight::kMarked);
  }
}

bool Module::directions_page(const std::array<std::string, kPageLines>& page) {
  draw_directions_page(page);
  return continue_key();
}

}  // namespace exam
