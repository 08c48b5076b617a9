#include "review/walk.h"

#include <optional>
#include <string_view>

#include "review/analysis.h"
#include "testtwo/pairs.h"
#include "testtwo/question_view.h"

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

constexpr std::string_view kLastPage = "The last page:  [Esc] Back to the list";

namespace view = testtwo::view;

// The two marks in the indent of a choice's first row: words, so that they
// read without colour too: the student's in columns 4-14, the key's in
// columns 6-14 in the label box.
constexpr view::Mark kYours{.word = "YOUR ANSWER", .col = 4, .fg = kLightRed, .bg = kBlack};
constexpr view::Mark kCorrect{.word = " CORRECT ", .col = 6, .fg = kBlack, .bg = kLightCyan};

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
      // Enter goes no further on the last page: row 25 says how out.
      if (page + 1 == pages) {
        sys_.locate(25, 4);
        sys_.color(kLightCyan, kBlack);
        sys_.print(kLastPage);
        sys_.color(kBrown, kBlack);
      }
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

    view::header(sys_, testtwo::pair_of(at.pair_code), at.section, 55);
    view::title(sys_, at.in_section);
    if (group.error != 0) {
      // In place of the lead: the file could not be read.
      sys_.locate(3, 16);
      sys_.color(kLightCyan, kBlack);
      sys_.print("Error" + rt::number_print(static_cast<float>(group.error)) + "(" +
                 std::string(rt::error_meaning(group.error)) + "): " + group.file);
      sys_.color(kBrown, kBlack);
    } else {
      view::lead_block(sys_, view::kLeadBase, line(1));
    }
    if (!explanation) {
      choices(choice_of(answer), key, answer == "P");
    } else if (at.verbal) {
      if (const int yours = choice_of(answer); yours != 0) view::explanation_panel(sys_, answer, line(yours + 7));
      view::correct_answer_panel(sys_, key_letter(s_, j), line(key + 7), view::LabelEnd::kText);
    } else {
      view::solution_panel(sys_, key_letter(s_, j), line(8), line(9), view::LabelEnd::kText);
    }
  }

  const std::string& line(int k) const { return (*lines_)[static_cast<std::size_t>(k)][position_]; }

  // Choices A-E and the pass line: the key's line in the highlight colour,
  // the student's in light red, each with its mark in the indent.
  void choices(int yours, int key, bool passed) {
    for (int c = 1; c <= 5; ++c)
      view::choice(sys_, c, line(c + 1), c == key ? kLightCyan : c == yours ? kLightRed : kBrown);
    view::pass_line(sys_, passed ? kLightRed : kBrown);
    if (yours != 0) mark(yours, kYours, kLightRed);
    if (passed) view::mark(sys_, view::kPassRow, kYours);
    if (key != 0) mark(key, kCorrect, kLightCyan);
  }

  // Choice c's mark; where the choice has no text (a file that could not be
  // read) its letter stands in its place, in the choice's colour.
  void mark(int c, const view::Mark& m, int letter_fg) {
    view::mark(sys_, view::choice_row(c), m);
    if (line(c + 1).empty()) view::choice_letter(sys_, c, letter_fg);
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
