// The folder of an analysis test: both answer files, every question file
// (each line naming its pair, question and role), and for a practice run
// the test module's directions and clock files too.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "support/testutil.h"
#include "testtwo/question_file.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace review_test {

using Records = std::vector<std::string>;

struct Program {
  const testtwo::Subject* subject;
  const char* name;
};
inline const Program kVerbal{&testtwo::verbal(), "REVIEW61"};
inline const Program kMath{&testtwo::math(), "REVIEW62"};

// Text line k of pair-wide question q: it names its pair, question and role.
inline std::string text_line(const test_two::Pair& pair, int q, int k) {
  const std::string of = std::string(pair.code) + " " + std::to_string(q);
  if (k == 1) return "Lead of " + of;
  if (k <= 6) return "(" + std::string(1, static_cast<char>('A' + k - 2)) + ") choice of " + of;
  if (k == 7) return "Hint for " + of;
  if (pair.subject(q) == test_two::Subject::kVerbal)
    return "(" + std::string(1, static_cast<char>('A' + k - 8)) + ") why, for " + of;
  if (k == 8) return "Solution, first part, of " + of;
  if (k == 9) return "Solution, second part, of " + of;
  return "Unused " + std::to_string(k) + " of " + of;
}

inline std::string group_file(const test_two::Pair& pair, int g, int lines = 60) {
  std::string out;
  for (int i = 0; i < lines; ++i) out += text_line(pair, 5 * g + i / 12 + 1, i % 12 + 1) + "\r\n";
  return out;
}

inline std::string join(const Records& r) {
  std::string out;
  for (const auto& line : r) out += line + "\r\n";
  return out;
}

// A wrong letter for analysis number j.
inline std::string wrong(const testtwo::Subject& s, int j) { return testtwo::key_letter(s, j) == "A" ? "B" : "A"; }

enum class With { kAnalysisFiles, kModuleFilesToo };

// Both answer files (the subject's records from `answers`, by analysis
// number; every other record right) and every question file; with the
// module's files, directions files of no pages and both clock files.
struct Folder {
  testutil::TempDir dir;
  Folder(const Program& p, const std::map<int, std::string>& answers, With with = With::kAnalysisFiles) {
    std::map<std::string, Records> files;
    for (const test_two::Pair& pair : test_two::kPairs) {
      Records& r = files[std::string(pair.code)];
      for (int q = 1; q <= pair.question_count(); ++q) r.emplace_back(1, pair.key_letter(q));
      for (int g = 0; g < pair.groups(); ++g)
        testutil::write_file(dir / testtwo::question_file_name(pair.code, g), group_file(pair, g));
      if (with != With::kModuleFilesToo) continue;
      for (const test_two::Block& b : pair.blocks)
        testutil::write_file(dir / ("MESS" + std::string(pair.code) + std::to_string(b.directions)), "0\r\n");
      testutil::write_file(dir / ("T" + std::string(pair.code) + ".CLK"), "kept by the test\r\n");
    }
    int j = 1;
    for (const test_two::AnalysisSection& sec : p.subject->sections)
      for (int n = 1; n <= sec.count; ++n, ++j)
        if (auto a = answers.find(j); a != answers.end())
          files[std::string(sec.pair_code)][static_cast<std::size_t>(sec.skip + n - 1)] = a->second;
    for (const auto& [code, r] : files) testutil::write_file(dir / ("T" + code), join(r));
  }
  // Every file of the folder by name.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      out[f.path().filename().string()] = testutil::read_file(f.path());
    return out;
  }
  // The answer files and the clock files.
  std::map<std::string, std::string> students_files() const {
    std::map<std::string, std::string> out;
    for (const char* name : {"T6A", "T6B", "T6A.CLK", "T6B.CLK"}) out[name] = testutil::read_file(dir / name);
    return out;
  }
};

}  // namespace review_test
