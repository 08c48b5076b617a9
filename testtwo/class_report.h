// The report of a class: the working folders of many students read
// together into an item analysis for the teacher. Per question of both
// pairs, how the class answered it; per skill area, the share right; per
// student, the scores and the areas to work on. Written as text, CSV, JSON
// or one XHTML page; every byte from a folder (its name, NAME, the answer
// records) is written as visible text, as in the student's report.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testtwo/report.h"

namespace testtwo::report {

struct Student {
  enum class State { kAnswered, kNoAnswers, kDamaged };
  std::string name;  // NAME, else the folder's name: raw bytes
  State state = State::kNoAnswers;
  std::string problem;  // for a damaged folder: the file and what is wrong with it
  std::vector<PairAnswers> pairs;
  // Per subject (verbal, math): whether it has answers, and the analysis's
  // counts, score and priorities for them.
  std::array<SubjectReport, 2> subjects;
  // Per subject, the areas of priority 1 to 3 with a question missed.
  [[nodiscard]] std::vector<std::string_view> reteach(std::size_t subject) const;
};

// One question across the students who have answers in its pair.
struct Item {
  std::string pair;
  std::size_t subject = 0;  // 0 verbal, 1 math
  int section = 0, number = 0;
  std::string_view area;
  char key = 'A';
  int takers = 0;    // students with answers in its pair
  int answered = 0;  // a record other than "-" and "P"
  int right = 0, wrong = 0, omitted = 0;
  std::array<int, 5> chose{};  // A to E
  int other = 0;               // any other record ("a", "AB"): wrong too
  char most_wrong = 0;         // the wrong letter chosen most; 0 when none
  bool hardest = false;        // among the lowest shares right of its subject
  [[nodiscard]] std::optional<double> share_right() const;
  [[nodiscard]] std::optional<double> share_omitted() const;
};

struct ClassArea {
  std::size_t subject = 0;
  int code = 0;
  std::string_view name;
  int answers = 0;  // the answers counted: its questions x their takers
  int right = 0;
  int priority = 0;  // the analysis's ranking over the class's counts
  [[nodiscard]] std::optional<double> share_right() const;
};

struct ClassReport {
  std::vector<Student> students;  // in the order given
  std::vector<Item> items;        // pair 6A then 6B, each in pair-wide order
  std::vector<ClassArea> areas;   // verbal then math, in area order
};

// The questions of each subject marked hardest: the lowest shares right.
inline constexpr std::size_t kHardestPerSubject = 5;

// Reads one student's folder; a folder without answer files, or with none
// answered, has no answers; one whose files cannot be read is damaged.
// Never throws for what is in the folder.
Student read_student(const std::filesystem::path& folder);
ClassReport build_class(std::vector<Student> students);

std::string class_text(const ClassReport& c);
std::string class_csv(const ClassReport& c);
std::string class_json(const ClassReport& c);
std::string class_html(const ClassReport& c);

}  // namespace testtwo::report
