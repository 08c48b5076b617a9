// What the reliability tests share: a working folder with answer files and
// made question text and directions files, the programs of the build, and
// reading the answer file back record by record.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "support/testutil.h"

namespace reliability {

inline std::filesystem::path program_dir() {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(TREVANIC_PROGRAM_DIR_BUILT);
}

inline std::string program(const char* name) { return (program_dir() / name).string(); }

// Text line k (1-12) of question n in the made files: every line names its
// question, so a screen shows which text was loaded.
inline std::string made_line(int n, int k, int verbal_last) {
  const std::string num = std::to_string(n);
  if (k == 1) return "Lead of question " + num;
  if (k >= 2 && k <= 6) return "(" + std::string(1, char('A' + k - 2)) + ") choice of " + num;
  if (k == 7) return "Hint for " + num;
  if (n <= verbal_last) return "(" + std::string(1, char('A' + k - 8)) + ") why, for " + num;
  return "Solution of " + num + " part " + std::to_string(k - 7);
}

inline std::string group_text(int g, int verbal_last) {
  std::string text;
  for (int n = 5 * g + 1; n <= 5 * g + 5; ++n)
    for (int k = 1; k <= 12; ++k) text += made_line(n, k, verbal_last) + "\r\n";
  return text;
}

// An answer file of n records: "-" except where given.
inline std::string answer_file(int n, const std::vector<std::pair<int, char>>& given = {}) {
  std::vector<std::string> records(static_cast<std::size_t>(n), "-");
  for (auto [q, letter] : given) records.at(static_cast<std::size_t>(q - 1)) = std::string(1, letter);
  std::string s;
  for (const std::string& r : records) s += r + "\r\n";
  return s;
}

// A working folder of both pairs: fresh answer files, made question texts,
// and directions files that show no page (each a count of 0), so that a
// test reaches its questions with few keys.
class WorkFolder {
 public:
  WorkFolder() {
    for (const test_two::Pair& pair : test_two::kPairs) {
      const std::string code(pair.code);
      write("T" + code, answer_file(pair.question_count()));
      for (int g = 0; g < pair.groups(); ++g)
        write("SAT" + code + std::to_string(g), group_text(g, pair.first_section_last()));
      for (const test_two::Block& b : pair.blocks) write("MESS" + code + std::to_string(b.directions), "0\r\n");
    }
  }

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const std::string& content) const { testutil::write_file(dir_ / name, content); }
  std::string read(const std::string& name) const { return testutil::read_file(dir_ / name); }

  // Files of the folder whose names start with a dot: the temporary files
  // of unfinished saves.
  std::vector<std::string> hidden_files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      if (!name.empty() && name[0] == '.') out.push_back(name);
    }
    return out;
  }

 private:
  testutil::TempDir dir_;
};

}  // namespace reliability
