#include "review/walk.h"

#include <optional>
#include <string_view>

#include "review/analysis.h"
#include "testtwo/pairs.h"

namespace review {

namespace {

using rt::kBlack;
using rt::kBrown;
using rt::kLightCyan;
using rt::kLightRed;

using rt::key::kEnterKey;
using rt::key::kEscKey;
using rt::key::kUpArrow;

enum class Move { kBack, kOn, kList };
constexpr rt::KeyBinding<Move> kWalkPageKeys[] = {
    {kEscKey, Move::kList}, {kUpArrow, Move::kBack}, {kEnterKey, Move::kOn}};

const std::string kLegend =
    std::string("[\x18] Previous page    [") + "\x11\xC4\xD9" + "] Next page    [Esc] Back to the list";

// The two marks in the indent of a choice's first row: words, so that they
// read without colour too.
constexpr std::string_view kYours = "YOUR ANSWER";  // columns 4-14
constexpr std::string_view kCorrect = " CORRECT ";  // columns 6-14, in the label box

// 1-5 for a one-letter answer A-E, else 0.
int choice_of(std::string_view answer) {
  return answer.size() == 1 && answer[0] >= 'A' && answer[0] <= 'E' ? answer[0] - 'A' + 1 : 0;
}

class WalkPages {
 public:
  WalkPages(rt::System& sys, const Subject& subject, std::span<const std::string> answers, QuestionTexts& texts)
      : sys_(sys), s_(subject), answers_(answers), texts_(texts) {}

  void show(std::span<const int> numbers) {
    const int pages = 2 * static_cast<int>(numbers.size());
    for (int page = 0;;) {
      draw(numbers[static_cast<std::size_t>(page / 2)], page % 2 == 1);
      for (bool moved = false; !moved;) {
        rt::rule_line(sys_);  // leaves colour 11 on 0 for the legend
        sys_.locate(24, 4);
        sys_.print(kLegend);
        sys_.color(kBrown, kBlack);
        const std::optional<Move> move = rt::action_for(kWalkPageKeys, key_wait());
        if (move == Move::kList) return;
        // At either end the page stays and the key is refused.
        if (move == Move::kOn && page + 1 < pages) {
          ++page;
          moved = true;
        } else if (move == Move::kBack && page > 0) {
          --page;
          moved = true;
        } else {
          error_tone(sys_);
        }
      }
    }
  }

 private:
  std::string key_wait() { return rt::wait(sys_, rt::Wait<Move>{.caps_lock = true}).key; }

  void draw(int j, bool explanation) {
    const Place at = place_of(s_, j);
    const QuestionTexts::Group& group =
        texts_.group(sys_, kFile, at.pair_code, (at.pair_wide - 1) / test_two::kGroupSize);
    position_ = static_cast<std::size_t>((at.pair_wide - 1) % test_two::kGroupSize + 1);
    lines_ = &group.lines;
    const std::string& answer = answers_[static_cast<std::size_t>(j - 1)];
    const int key = choice_of(key_letter(s_, j));

    header(at);
    if (group.error != 0) {
      // In place of the lead: the file could not be read.
      sys_.locate(3, 16);
      sys_.color(kLightCyan, kBlack);
      sys_.print("Error" + rt::number_print(static_cast<float>(group.error)) + "(" +
                 std::string(rt::error_meaning(group.error)) + "): " + group.file);
      sys_.color(kBrown, kBlack);
    } else {
      lead_block();
    }
    if (!explanation) {
      choices(choice_of(answer), key, answer == "P");
    } else if (at.verbal) {
      if (const int yours = choice_of(answer); yours != 0) {
        label(9, "EXPLANATION OF INCORRECT ANSWER ", answer, ":");
        text_block(9, line(yours + 7));
      }
      label(16, "CORRECT ANSWER ", key_letter(s_, j), ":");
      text_block(16, line(key + 7));
    } else {
      label(9, "CORRECT ANSWER ", key_letter(s_, j), " SOLUTION & STRATEGY:");
      text_block(9, line(8));
      // Starts on the last row of the first part and clears it.
      text_block(14, line(9));
    }
  }

  const std::string& line(int k) const { return (*lines_)[static_cast<std::size_t>(k)][position_]; }

  // The section header and question number as the question screen has them.
  void header(const Place& at) {
    const testtwo::PairData& pair = testtwo::pair_of(at.pair_code);
    sys_.cls();
    sys_.locate(1, 55);
    sys_.color(kBlack, kLightCyan);
    sys_.print(" " + std::string(pair.test_name) + ": " + std::string(pair.section_word) +
               rt::number_print(static_cast<float>(at.section)));
    sys_.color(kBrown, kBlack);
    sys_.locate(1, 21);
    sys_.print("QUESTION" + rt::number_print(static_cast<float>(at.in_section)), true);
  }

  // Piece r (from 1) of a line, behind the 15 blanks of the indent.
  void piece(std::string_view text, int r, int fg) {
    sys_.print(std::string(15, ' '));
    sys_.color(fg, kBlack);
    const std::size_t start = 40 * static_cast<std::size_t>(r - 1);
    if (start < text.size()) sys_.print(text.substr(start, 40));
    sys_.color(kBrown, kBlack);
  }

  void row_clear(int row) {
    sys_.locate(row, 1);
    sys_.print(std::string(56, ' '), true);
  }

  // The lead line bottom-aligned in rows 3-7, ending just above choice A.
  void lead_block() {
    const std::string& lead = line(1);
    int k = 5;
    for (int r = 5; r >= 1; --r) {
      if (lead.size() > 40 * static_cast<std::size_t>(r - 1)) {
        row_clear(2 + k);
        sys_.locate(2 + k, 1);
        piece(lead, r, kLightCyan);
        --k;
      }
    }
  }

  // Choices A-E from rows 8, 10, ... 16 and the pass line on row 18: the
  // key's line in the highlight colour, the student's in light red, each
  // with its word in the indent.
  void choices(int yours, int key, bool passed) {
    for (int c = 1; c <= 5; ++c) {
      const std::string& text = line(c + 1);
      const int fg = c == key ? kLightCyan : c == yours ? kLightRed : kBrown;
      const int pieces = static_cast<int>(text.size() / 40) + 1;
      for (int r = 1; r <= pieces; ++r) {
        sys_.locate(2 * c + r + 5, 1);
        piece(text, r, fg);
      }
    }
    sys_.locate(18, 16);
    sys_.color(passed ? kLightRed : kBrown, kBlack);
    sys_.print("(P) Pass", true);
    if (yours != 0) mark(choice_row(yours), yours, kYours, kLightRed, kBlack, 4);
    if (passed) mark(18, 0, kYours, kLightRed, kBlack, 4);
    if (key != 0) mark(choice_row(key), key, kCorrect, kBlack, kLightCyan, 6);
    sys_.color(kBrown, kBlack);
  }

  static int choice_row(int c) { return 2 * c + 6; }

  // A mark in the indent; where the choice has no text (a file that could
  // not be read) its letter stands in its place.
  void mark(int row, int c, std::string_view word, int fg, int bg, int col) {
    sys_.locate(row, col);
    sys_.color(fg, bg);
    sys_.print(word);
    if (c != 0 && line(c + 1).empty()) {
      sys_.color(fg == kBlack ? kLightCyan : fg, kBlack);
      sys_.locate(row, 16);
      sys_.print(std::string("(") + static_cast<char>('A' + c - 1) + ")");
    }
    sys_.color(kBrown, kBlack);
  }

  // A panel's label at column 16: the words, the letter in the label box.
  void label(int row, std::string_view words, std::string_view letter, std::string_view tail) {
    sys_.locate(row, 16);
    sys_.color(kBrown, kBlack);
    sys_.print(words);
    sys_.color(kBlack, kLightCyan);
    sys_.print(" " + std::string(letter) + " ");
    sys_.color(kBrown, kBlack);
    sys_.print(tail, true);
  }

  // Six rows below base, all in the highlight colour: up to 240 characters.
  void text_block(int base, std::string_view text) {
    for (int r = 1; r <= 6; ++r) {
      row_clear(base + r);
      sys_.locate(base + r, 1);
      piece(text, r, kLightCyan);
    }
  }

  rt::System& sys_;
  const Subject& s_;
  std::span<const std::string> answers_;
  QuestionTexts& texts_;
  const testtwo::TextTable* lines_ = nullptr;
  std::size_t position_ = 1;
};

}  // namespace

std::vector<int> walk_numbers(const Subject& subject, std::span<const std::string> answers, Walk walk) {
  const Mark wanted = walk == Walk::kMissed ? Mark::kWrong : Mark::kSkipped;
  std::vector<int> out;
  for (int j = 1; j <= subject.questions; ++j)
    if (classify(answers[static_cast<std::size_t>(j - 1)], key_letter(subject, j)) == wanted) out.push_back(j);
  return out;
}

void walk_through(rt::System& sys, const Subject& subject, std::span<const std::string> answers,
                  std::span<const int> numbers, QuestionTexts& texts) {
  if (numbers.empty()) return;
  WalkPages(sys, subject, answers, texts).show(numbers);
}

}  // namespace review
