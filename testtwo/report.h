// The score report outside the analysis programs: what REVIEW61 and
// REVIEW62 show for the answers stored in a working folder, scored by the
// same functions (scoring.h), with the questions answered incorrectly and
// their explanations, written as plain text, HTML, CSV or JSON.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace testtwo::report {

// A file that is missing or damaged: one line that names it.
struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One pair's answer file: its records in pair-wide order. Empty when the
// file holds nothing (the test module reads such a file as not answered).
struct PairAnswers {
  std::string code;
  std::vector<std::string> records;
  // Any record other than "-" (a pass counts: the student saw the question).
  [[nodiscard]] bool answered() const;
};

// Reads "T" + code from folder; a missing or short file is a ReportError.
PairAnswers read_pair(const std::filesystem::path& folder, std::string_view code);
// Both pairs, 6A then 6B.
std::vector<PairAnswers> read_answers(const std::filesystem::path& folder);

std::string_view outcome_word(Mark mark);  // "right", "wrong", "omitted"

struct Question {
  std::string pair;
  int section = 0;        // as printed
  int number = 0;         // in its section, as the student sees it
  int analysis = 0;       // analysis number 1..N in its subject
  std::string_view area;  // the skill area's name
  std::string answer;     // the record as stored
  std::string key;
  Mark mark = Mark::kSkipped;
  // For a question answered incorrectly: the question as its screen shows
  // it (the lead and the choices, as visible words), then the explanation
  // or solution lines the walk shows, labelled.
  std::string lead;
  std::vector<std::string> choices;
  std::vector<std::string> explanation;
};

struct Area {
  std::string_view name;
  int priority = 0;
  int total = 0;
  int right = 0;
};

struct SubjectReport {
  std::string_view name;  // "Verbal", "Math"
  bool answered = false;  // any of its sections' pairs has answers
  int questions = 0;
  Tally tally;                           // as the summary screen computes it
  std::vector<Area> areas;               // in area order
  std::vector<Question> items;           // in analysis order
  std::vector<int> unanswered_sections;  // sections whose pair has no answers
  [[nodiscard]] int omitted() const { return questions - tally.right - tally.wrong; }
};

struct Report {
  std::string heading;  // what the report is of: the stored answers, an attempt
  // For people: the student's name and a line on the attempt (when it was
  // taken); the text and the page show heading when both are empty.
  std::string student;
  std::string about;
  std::string taken;         // local "2026-12-24 09:35", or empty
  bool never_taken = false;  // the folder has no answer files at all
  std::vector<PairAnswers> pairs;
  std::array<SubjectReport, 2> subjects;  // verbal, math
};

// Scores the answers; reads the question files of folder for the
// explanations when with_texts (a missing question file is a ReportError).
Report build(const std::filesystem::path& folder, const std::vector<PairAnswers>& pairs, bool with_texts = true);

// The two subjects' scaled scores as the analysis would show them for these
// answers (0 for a subject without answers).
std::array<int, 2> scaled_scores(const std::vector<PairAnswers>& pairs);

// The skill areas of a subject in the analysis's priority order.
std::vector<Area> by_priority(const SubjectReport& s);

// "Sections 1 and 2" for pair 6A: the pair as the student knows it.
std::string pair_sections(std::string_view pair_code);

// What a folder tells of its student. The name: the first line of its NAME
// file (at most kNameBytes; a link, a pipe or anything but a plain file is
// not read), else the folder's own name; raw bytes, made visible where
// they are written.
inline constexpr std::size_t kNameBytes = 120;
inline constexpr std::string_view kNameFile = "NAME";
std::string student_name(const std::filesystem::path& folder);
// The last save of the answer files that hold answers, local
// "YYYY-MM-DD HH:MM"; empty when there is none.
std::string last_saved(const std::filesystem::path& folder);
// True when neither answer file is there: no test was ever taken.
bool never_taken(const std::filesystem::path& folder);

// Lines of at most width columns, broken at blanks that stand outside
// brackets where it can be ("x(x - 2)" stays whole), at any blank where a
// bracket runs longer than a line.
std::vector<std::string> wrap(std::string_view text, std::size_t width);

std::string as_text(const Report& r);
std::string as_html(const Report& r);
std::string as_csv(const Report& r);
std::string as_json(const Report& r);

// RFC 4180: a field with a comma, quote or line end in quotes, quotes doubled.
std::string csv_field(std::string_view text);
// A text cell of CSV: as visible_text, and a cell a spreadsheet would take
// for a formula (one that starts with = + - @, tab or CR) gets a leading
// apostrophe; then quoted as csv_field. A decimal number and a cell of one
// character (the "-" of a question not answered) are no formula.
std::string csv_text(std::string_view text);
// Text for XHTML: as visible_text, with & < > " as entities, so the page
// holds no character XML 1.0 forbids.
std::string html_escape(std::string_view text);

// Everything the report takes from a file or a folder's name is written as
// visible characters, never as a control a terminal or a reader would obey.
// Bytes of a file (answer records, question texts): printable ASCII as it
// is, every other byte as the UTF-8 of the code page 437 glyph the screens
// draw for it.
std::string visible_bytes(std::string_view bytes);
// Text meant as UTF-8 (folder names, the strings of HISTORY): its printable
// characters as they are; each byte of a control character (C0, DEL, C1),
// of U+FFFE or U+FFFF, or of anything that is not UTF-8 as its glyph.
std::string visible_text(std::string_view text);
// Columns the UTF-8 text takes: one per character.
std::size_t columns(std::string_view text);

}  // namespace testtwo::report
