// A practice run: questions of the score analysis asked again one after
// another with Learning Mode's tutoring, without touching the answer files.
// The analysis makes the list, the test module asks the questions, and
// both read what became of each from here.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class System;
}

namespace testtwo::practice {

// One question: its pair ("6A") and its pair-wide number.
struct Item {
  std::string pair;
  int number = 0;
  friend bool operator==(const Item&, const Item&) = default;
  friend auto operator<=>(const Item&, const Item&) = default;
};

// How a question of the run ended.
enum class Ended {
  kFirstTry,   // the first letter given was right
  kAfterHint,  // right at a later try, after a hint
  kShown,      // no right letter: the chances ran out, or the student passed or declined a retry
  kOpen,       // not finished: the run ended on it or before it
};

// The word HISTORY keeps for each way a question ended.
constexpr std::string_view word_of(Ended e) {
  switch (e) {
    case Ended::kFirstTry:
      return "first";
    case Ended::kAfterHint:
      return "hint";
    case Ended::kShown:
      return "shown";
    case Ended::kOpen:
      return "open";
  }
  return "open";
}

// What the run did with its list: one entry per item, in the list's order.
struct Summary {
  std::vector<Item> items;
  std::vector<Ended> ended;

  int count(Ended e) const {
    int n = 0;
    for (Ended x : ended) n += x == e;
    return n;
  }
};

// The test module's entry point as the analysis sees it: asks each item,
// in order, and says how each ended. It returns to its caller (Esc and Y
// end the run early) and writes neither an answer file nor a clock file.
using Runner = std::function<std::vector<Ended>(rt::System&, std::span<const Item>)>;

}  // namespace testtwo::practice
