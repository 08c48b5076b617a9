// A question text file ("SAT" + pair code + group number): the twelve text
// lines of each of its five questions. The test module reads it before a
// question's screen, the score analysis for its walk through the
// questions; both read it here, so they show the same lines.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "facts/test_two.h"

namespace rt {
class System;
}

namespace testtwo {

// Longest part of a text line that any display shows (six pieces of 40);
// the rest of a longer line is dropped when it is read.
inline constexpr std::size_t kLongestShownLine = 240;

// Text line k (1-12) of position s (1-5) of a group at [k][s]; row and
// column 0 are not used.
using TextTable = std::array<std::array<std::string, test_two::kGroupSize + 1>, test_two::kLinesPerQuestion + 1>;

// "SAT6A0" for group 0 of pair "6A".
std::string question_file_name(std::string_view pair_code, int group);

// The next line of the open file `file`, cut to what a display shows.
std::string read_text_line(rt::System& sys, int file);

// Reads the file of group g into table, opened as file number `file` and
// closed again. An empty file reads nothing: false, and the table keeps what
// it held. A missing or short file fails in the System's file operations
// like any other file: to the error trap, or, with none installed, as
// rt::FatalError.
bool read_question_file(rt::System& sys, int file, std::string_view pair_code, int group, TextTable& table);

// The question text files read so far, each at most once: the analysis's
// walk and the report read them here. A file that cannot be read gives its
// error instead of texts: with no error trap installed the error is caught
// here and never ends the program.
class QuestionTexts {
 public:
  struct Group {
    TextTable lines{};
    int error = 0;  // the error number, 0 when read (or empty)
    std::string file;
  };
  // Group g of the pair, read through file number `file` the first time.
  const Group& group(rt::System& sys, int file, std::string_view pair_code, int g);
  void clear() { groups_.clear(); }

 private:
  std::map<std::pair<std::string, int>, Group> groups_;
};

}  // namespace testtwo
