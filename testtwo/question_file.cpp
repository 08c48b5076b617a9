#include "testtwo/question_file.h"

#include "runtime/system.h"

namespace testtwo {

std::string question_file_name(std::string_view pair_code, int group) {
  return "SAT" + std::string(pair_code) + std::to_string(group);
}

std::string read_text_line(rt::System& sys, int file) {
  std::string line = sys.read_line(file);
  // Nothing shows more than six pieces of a line; dropping the rest keeps
  // every piece of a choice line above the rule line.
  if (line.size() > kLongestShownLine) line.resize(kLongestShownLine);
  return line;
}

bool read_question_file(rt::System& sys, int file, std::string_view pair_code, int group, TextTable& table) {
  sys.open(file, question_file_name(pair_code, group), rt::FileMode::kInput);
  if (sys.at_end(file)) {
    sys.close(file);
    return false;
  }
  for (int s = 1; s <= test_two::kGroupSize; ++s)
    for (int k = 1; k <= test_two::kLinesPerQuestion; ++k)
      table[static_cast<std::size_t>(k)][static_cast<std::size_t>(s)] = read_text_line(sys, file);
  sys.close(file);
  return true;
}

const QuestionTexts::Group& QuestionTexts::group(rt::System& sys, int file, std::string_view pair_code, int group) {
  auto [it, fresh] = groups_.try_emplace({std::string(pair_code), group});
  Group& g = it->second;
  if (fresh) {
    g.file = question_file_name(pair_code, group);
    try {
      read_question_file(sys, file, pair_code, group, g.lines);
    } catch (const rt::FatalError& failure) {
      // With no trap the failing operation reports as fatal, its files
      // already closed; a file read in part shows nothing of it.
      g.lines = {};
      g.error = failure.error.number;
    }
  }
  return g;
}

}  // namespace testtwo
