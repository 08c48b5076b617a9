// The pairs of Test Two as the programs use them: what tells EXAM6A from
// EXAM6B, the answer file's name and the one reader of its records.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/test_two.h"

namespace testtwo {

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
  // Where the directions key opens the pages of some questions' blocks.
  std::span<const test_two::PageTie> page_ties;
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
      .page_ties = pair.page_ties,
  };
}

// Sections 1 and 2 of Test Two.
const PairData& pair_6a();
// Sections 4 and 5 of Test Two.
const PairData& pair_6b();
// The pair of a pair code, "6A" or "6B"; 6B for any other code.
const PairData& pair_of(std::string_view code);

// The answer file of a pair: "T6A", "T6B".
inline std::string answer_file_name(std::string_view pair_code) { return "T" + std::string(pair_code); }

// A line of an answer file as its record: the line without its leading and
// trailing blanks.
inline std::string answer_record(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}

// Whether a line of an answer file holds more than its one record: a comma,
// which no program writes (the programs' fields once ended at one), would
// make two records of it and move every answer after it by one.
inline bool holds_more_than_a_record(std::string_view line) { return line.find(',') != std::string_view::npos; }

// The records of an answer file, as every program reads them: `count`
// lines from the open file `file` of `files` (an rt::System or an
// rt::FileTable), one record a line. A file that ends early fails in the
// file operations like any other file; so does one with a line that holds
// more than a record, which is as damaged as a short one: the read goes on
// past the file's end, whose error (62, naming the file) takes the file
// operations' own way to the error trap, so that each program says what a
// short file makes it say, and nothing shifted is ever taken as answers.
template <typename Files>
std::vector<std::string> read_records(Files& files, int file, int count) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string line = files.read_line(file);
    if (holds_more_than_a_record(line))
      for (;;) files.read_line(file);  // the read past the end never returns
    out.push_back(answer_record(line));
  }
  return out;
}

// The same for a whole answer file of `questions` records: empty when the
// file holds nothing (a fresh file reads as not answered).
template <typename Files>
std::vector<std::string> read_answer_records(Files& files, int file, int questions) {
  if (files.at_end(file)) return {};
  return read_records(files, file, questions);
}

}  // namespace testtwo
