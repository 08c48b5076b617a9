// The constant data that tells EXAM6A from EXAM6B.
#pragma once

#include <span>
#include <string_view>

namespace exam {

// A run of questions of one kind: they share their recommended time per
// question and the directions shown before the first of them.
struct Block {
  int first = 0;  // pair-wide question numbers
  int last = 0;
  int seconds = 0;     // recommended seconds per question (the time bar)
  int directions = 0;  // directions number: names the file "MESS" + code + number
};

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

// Everything the module relies on in a data set, checked at compile time.
constexpr bool well_formed(const PairData& p) {
  if (p.question_count <= 0 || p.question_count % 5 != 0) return false;
  // Every text group of five lies within one section.
  if (p.first_section_last <= 0 || p.first_section_last >= p.question_count || p.first_section_last % 5 != 0)
    return false;
  if (p.second_section != p.first_section + 1) return false;
  if (p.answer_key.size() != static_cast<std::size_t>(p.question_count)) return false;
  for (char c : p.answer_key)
    if (c < 'A' || c > 'E') return false;
  // A restricted question's key letter is one it accepts.
  for (int q = p.restricted_first; q <= p.restricted_last; ++q)
    if (q < 1 || q > p.question_count || p.answer_key[q - 1] == 'E') return false;
  // The blocks cover every question once, in order, and none spans two
  // sections.
  int next = 1;
  for (const Block& b : p.blocks) {
    if (b.first != next || b.last < b.first || b.seconds <= 0 || b.directions <= 0) return false;
    if (b.first <= p.first_section_last && b.last > p.first_section_last) return false;
    next = b.last + 1;
  }
  return next == p.question_count + 1;
}

}  // namespace exam
