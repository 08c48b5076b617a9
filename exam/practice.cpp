// A practice run: listed questions asked one after another with Learning
// Mode's screens, chances, hints and solutions, over an answer sheet that
// is never loaded and so can never be saved. Neither the answer file nor
// the clock file is opened for writing, and the history keeps nothing.
#include <algorithm>

#include "exam/module.h"
#include "exam/steps.h"

namespace exam {

using testtwo::practice::Ended;
using testtwo::practice::Item;

void Module::start_practice() {
  start_up();
  practice_ = true;
  mode_ = Mode::kLearning;
  sheet_.start_practice();
  // Directions come before the first question of the run in each block,
  // as Learning Mode shows them before a block's first question.
  std::fill(directions_.begin(), directions_.end(), 0);
  practice_blocks_shown_.clear();
}

Ended Module::practise(int q, int place, int count, bool& quit) {
  quit = false;
  // A file error shows the module's error screen as in the test; its
  // confirmed quit leaves for HUB6 with nothing to save.
  sys_.set_error_trap([this](rt::System&, const rt::Error& error) { return error_screen(error); });
  sys_.on_terminate(nullptr);
  q_ = q;
  attempts_ = 0;
  texts_loaded_ = false;
  practice_place_ = place;
  practice_count_ = count;
  practice_right_at_ = 0;
  practice_over_ = false;
  if (q <= pair_.first_section_last) {
    section_ = pair_.first_section;
    section_first_ = 1;
    section_last_ = pair_.first_section_last;
  } else {
    section_ = pair_.second_section;
    section_first_ = pair_.first_section_last + 1;
    section_last_ = pair_.question_count;
  }
  for (const Block& b : pair_.blocks) {
    if (q < b.first || q > b.last) continue;
    if (std::find(practice_blocks_shown_.begin(), practice_blocks_shown_.end(), b.first) ==
        practice_blocks_shown_.end()) {
      practice_blocks_shown_.push_back(b.first);
      directions_[q] = b.directions;
    }
  }

  // Only the question's own steps: any other step ends this question of
  // the run, a confirmed quit the whole run.
  Step step = Step::kSetup;
  while (is_question_step(step)) step = question_step(step);
  quit = step == Step::kQuit;
  clock_.stop();
  directions_[q] = 0;
  sys_.clear_error_trap();
  if (practice_right_at_ == 1) return Ended::kFirstTry;
  if (practice_right_at_ > 1) return Ended::kAfterHint;
  return practice_over_ ? Ended::kShown : Ended::kOpen;
}

std::vector<Ended> practise(rt::System& sys, std::span<const Item> items) {
  Module six_a(sys, testtwo::pair_6a());
  Module six_b(sys, testtwo::pair_6b());
  six_a.start_practice();
  six_b.start_practice();
  std::vector<Ended> ended(items.size(), Ended::kOpen);
  const int count = static_cast<int>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool in_6a = items[i].pair == testtwo::pair_6a().code;
    const PairData& pair = in_6a ? testtwo::pair_6a() : testtwo::pair_6b();
    if ((!in_6a && items[i].pair != pair.code) || items[i].number < 1 || items[i].number > pair.question_count)
      continue;
    Module& m = in_6a ? six_a : six_b;
    bool quit = false;
    ended[i] = m.practise(items[i].number, static_cast<int>(i) + 1, count, quit);
    if (quit) break;
  }
  normal_colour(sys);
  sys.cls();
  return ended;
}

}  // namespace exam
