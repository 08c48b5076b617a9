// The constant data that tells EXAM6A from EXAM6B, taken from Test Two's
// facts.
#pragma once

#include <span>
#include <string_view>

#include "facts/test_two.h"

namespace exam {

// A run of questions of one kind: first, last, recommended seconds and
// directions number.
using Block = test_two::Block;

struct PairData {
  std::string_view code;          // "6A": the answer file "T6A", the text files "SAT6A0", "MESS6A9"
  std::string_view test_name;     // "Test Two"
  std::string_view section_word;  // as the section header prints it
  int question_count = 0;         // across both sections
  int first_section = 0;          // printed section numbers
  int second_section = 0;
  int first_section_last = 0;  // the first section, 1 to this, is the verbal one
  // Questions that accept only A to D (and P); an empty range when first > last.
  int restricted_first = 1;
  int restricted_last = 0;
  std::string_view answer_key;  // one capital per question, pair-wide order
  std::span<const Block> blocks;
};

// The module's data set of a pair; only the section word is the module's own.
constexpr PairData pair_data(const test_two::Pair& pair, std::string_view section_word) {
  return {
      .code = pair.code,
      .test_name = test_two::kName,
      .section_word = section_word,
      .question_count = pair.question_count(),
      .first_section = pair.sections[0].number,
      .second_section = pair.sections[1].number,
      .first_section_last = pair.first_section_last(),
      .restricted_first = pair.restricted_first(),
      .restricted_last = pair.restricted_last(),
      .answer_key = pair.key,
      .blocks = pair.blocks,
  };
}

}  // namespace exam
