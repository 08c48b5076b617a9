/*
 * Turns the answer folders of a class into one report and writes it as plain text, CSV, JSON or
 * XHTML with SVG charts. read_student makes a Student of one folder and turns a ReportError into a
 * damaged state with its problem. build_class then takes all the students at once, tallies them
 * per question, sums the questions per skill area and flags the hardest. The four writers only
 * read the finished ClassReport, so they can run in any order, and where one needs the areas by
 * priority it sorts a copy.
 */
#include "testtwo/class_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <utility>

#include "facts/test_two.h"
#include "testtwo/pairs.h"

namespace testtwo::report {

namespace {

namespace fs = std::filesystem;

// Subjects are plain indexes here: 0 is Verbal, and anything else is taken as Math. Loops over
// both subjects run i from 0 to 1, and Student::subjects is indexed the same way.
const Subject& subject_of(std::size_t i) { return i == 0 ? verbal() : math(); }
std::string_view subject_name(std::size_t i) { return i == 0 ? "Verbal" : "Math"; }

// No value stands for "nobody to take a share of", which keeps it apart from a true share of 0. It
// also keeps the division from ever meeting a zero; each writer picks its own sign for the gap.
std::optional<double> share(int part, int whole) {
  if (whole <= 0) return std::nullopt;
  return static_cast<double>(part) / whole;
}

// "67%", or "-" when nobody answered.
std::string percent(std::optional<double> s) {
  if (!s) return "-";
  // Rounds to the nearest whole percent, halves away from zero: 2 of 3 is 66.67 and prints as 67%.
  // A plain cast would cut it to 66.
  return std::to_string(static_cast<int>(std::lround(*s * 100))) + "%";
}
// "0.667" for CSV; empty when nobody answered.
std::string decimal(std::optional<double> s) {
  if (!s) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.3f", *s);
  return buf;
}

// A char of 0 means that there is no letter. It must become an empty string, for std::string(1, c)
// would put a NUL byte into the output.
std::string letter(char c) { return c == 0 ? std::string() : std::string(1, c); }

// Padding is counted with columns(), not bytes, so that names beyond ASCII line up. The comparison
// comes before the subtraction because an unsigned result would wrap when s is wider than width;
// such a text is returned whole and pushes the rest of its row to the right.
std::string right_aligned(const std::string& s, std::size_t width) {
  return std::string(width > columns(s) ? width - columns(s) : 0, ' ') + s;
}
std::string left_aligned(const std::string& s, std::size_t width) {
  return s + std::string(width > columns(s) ? width - columns(s) : 0, ' ');
}

// A name cut to width columns, with an ellipsis where it was cut.
std::string cut(const std::string& visible, std::size_t width) {
  if (columns(visible) <= width) return visible;
  std::string out;
  std::size_t cols = 0;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    // In UTF-8 a byte of the form 10xxxxxx continues a character, so only the other bytes count as
    // a start. The loop therefore stops just before a whole character and never leaves half of
    // one.
    const bool starts = (static_cast<unsigned char>(visible[i]) & 0xC0u) != 0x80u;
    // One column is kept for the ellipsis: with width 40, 39 characters are copied and the start
    // of the 40th ends the loop. The width must be at least 1, since width - 1 is unsigned.
    if (starts && ++cols > width - 1) break;
    out += visible[i];
  }
  return out + "\u2026";
}

std::string state_word(const Student& s) {
  switch (s.state) {
    case Student::State::kAnswered:
      return "answered";
    case Student::State::kNoAnswers:
      return "no answers";
    // Leaves the switch for the return below it, which also gives a value outside the enum a word.
    // With no default label, compilers can warn when a new state is not handled here.
    case Student::State::kDamaged:
      break;
  }
  return "damaged";
}

std::string joined(const std::vector<std::string_view>& names, std::string_view between) {
  std::string out;
  // The separator goes before a name once something has been written, so "a" and "b" give "a, b"
  // with nothing at either end, and an empty list gives an empty string.
  for (std::string_view n : names) out += (out.empty() ? "" : std::string(between)) + std::string(n);
  return out;
}

std::string section_title(const Item& i) {
  return "Section " + std::to_string(i.section) + " (" + std::string(subject_name(i.subject)) + ")";
}

}  // namespace

std::vector<std::string_view> Student::reteach(std::size_t subject) const {
  std::vector<std::string_view> out;
  const SubjectReport& s = subjects[subject];
  // read_student fills in subjects only on its way to kAnswered, so the state is checked before
  // their figures mean anything. A subject left blank also gives an empty list.
  if (state != State::kAnswered || !s.answered) return out;
  // Takes the areas with priority 1 to 3, in that order, but drops one with every question right.
  // An area of priority 2 with 7 of 7 is left out and no lower one moves up, so the list can be
  // shorter or empty.
  for (const Area& a : by_priority(s))
    if (a.priority <= 3 && a.total > a.right) out.push_back(a.name);
  return out;
}

// The base is everyone who took the question, not only those who answered it, so an omission
// lowers the share. Of 20 takers with 12 right, 3 wrong and 5 omitted, the share right is 0.6, not
// 0.8.
std::optional<double> Item::share_right() const { return share(right, takers); }
std::optional<double> Item::share_omitted() const { return share(omitted, takers); }
std::optional<double> ClassArea::share_right() const { return share(right, answers); }

Student read_student(const fs::path& folder) {
  Student s;
  s.name = student_name(folder);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    s.state = Student::State::kDamaged;
    // is_directory follows links but symlink_status does not. A link whose target is gone thus
    // reads as "is not a folder", and "is missing" is left for a name with nothing at all behind
    // it. Other errors, such as a refused permission, are told with the system's message.
    s.problem = ec && ec != std::errc::no_such_file_or_directory ? "cannot be read: " + ec.message()
                : fs::exists(fs::symlink_status(folder, ec))     ? "is not a folder"
                                                                 : "is missing";
    return s;
  }
  // Goes back with the state a new Student starts with, before any answer file is read.
  if (never_taken(folder)) return s;
  try {
    s.pairs = read_answers(folder);
    // Files that are there but hold no answer leave the state untouched too. The pairs stay filled
    // in this case, so later code must go by the state and not by whether pairs is empty.
    if (std::none_of(s.pairs.begin(), s.pairs.end(), [](const PairAnswers& p) { return p.answered(); })) return s;
    s.subjects = build(folder, s.pairs, /*with_texts=*/false).subjects;
    // Set last, after read_answers and build have both succeeded, so kAnswered guarantees that
    // pairs and subjects are filled.
    s.state = Student::State::kAnswered;
  } catch (const ReportError& e) {
    // The message names the file in its folder; the folder is the student.
    std::string what = e.what();
    // Joining an empty name adds the closing separator: "class/ann" becomes "class/ann/", and a
    // message "class/ann/x is missing" is cut to "x is missing". A message that starts otherwise
    // is kept whole.
    const std::string prefix = (folder / "").string();
    if (what.starts_with(prefix)) what.erase(0, prefix.size());
    s.state = Student::State::kDamaged;
    s.problem = what;
    // The pairs may have been read before build threw; they are dropped so that a damaged student
    // carries no answers.
    s.pairs.clear();
  }
  return s;
}

// Works in three passes that depend on their order: the items first, then the area sums taken from
// them, then the hardest questions. Items are stored by pair and by question within it, and the
// writers rely on that order for their section headings.
ClassReport build_class(std::vector<Student> students) {
  ClassReport c;
  c.students = std::move(students);
  for (const test_two::Pair& p : test_two::kPairs) {
    for (int q = 1; q <= p.question_count(); ++q) {
      Item it;
      it.pair = std::string(p.code);
      it.subject = p.subject(q) == test_two::Subject::kVerbal ? 0 : 1;
      it.section = p.sections[static_cast<std::size_t>(p.section_index(q))].number;
      // q counts through both sections of a pair, while a reader sees numbers that start again in
      // the second. If the first section ended at question 30, q 31 would become number 1. The
      // records and the key are still looked up by q.
      it.number = p.section_index(q) == 0 ? q : q - p.first_section_last();
      // Area codes start at 1 and the list of names at 0, hence the - 1.
      it.area = test_two::area_names(p.subject(q))[static_cast<std::size_t>(p.area(q) - 1)];
      it.key = p.key_letter(q);
      for (const Student& s : c.students) {
        if (s.state != Student::State::kAnswered) continue;
        const auto pa =
            std::find_if(s.pairs.begin(), s.pairs.end(), [&](const PairAnswers& a) { return a.code == p.code; });
        // A student who answered other pairs but not this one is no taker of its questions, so the
        // number of takers can differ from pair to pair.
        if (pa == s.pairs.end() || !pa->answered()) continue;
        // Records are counted from 0 and q from 1. An answered pair must bring a record for each
        // of question_count() questions, for the index is used as it is.
        const std::string& rec = pa->records[static_cast<std::size_t>(q - 1)];
        ++it.takers;
        switch (classify(rec, std::string(1, it.key))) {
          case Mark::kRight:
            ++it.right;
            break;
          case Mark::kWrong:
            ++it.wrong;
            break;
          case Mark::kSkipped:
            ++it.omitted;
            break;
        }
        // A second count beside the marks: the letters include the key's own, "-" and "P" go
        // nowhere because they are omissions, and everything else, such as "F" or "AB", lands in
        // other.
        if (rec.size() == 1 && rec[0] >= 'A' && rec[0] <= 'E')
          ++it.chose[static_cast<std::size_t>(rec[0] - 'A')];
        else if (rec != "-" && rec != "P")
          ++it.other;
      }
      it.answered = it.right + it.wrong;
      // Finds the wrong letter chosen most. The strict comparison gives a tie to the earlier
      // letter and passes over letters nobody chose: with key B and counts A 4, C 4, D 1 the
      // result is A. When no wrong letter was chosen, most_wrong stays as it was, and the writers
      // show a gap.
      int most = 0;
      for (std::size_t l = 0; l < 5; ++l)
        if (static_cast<char>('A' + l) != it.key && it.chose[l] > most) {
          most = it.chose[l];
          it.most_wrong = static_cast<char>('A' + l);
        }
      c.items.push_back(std::move(it));
    }
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const Subject& subj = subject_of(i);
    AreaValues total{}, right{};
    for (const Item& it : c.items) {
      if (it.subject != i) continue;
      const auto codes = test_two::area_names(i == 0 ? test_two::Subject::kVerbal : test_two::Subject::kMath);
      // Turns the name back into its code, counted from 1 as rank_areas and the loop below index
      // the arrays. The name is sure to be found, since it was taken from the same list when the
      // item was made.
      const auto code = static_cast<std::size_t>(std::find(codes.begin(), codes.end(), it.area) - codes.begin() + 1);
      // Adds every taker of every question in the area, omissions included: three questions with
      // 10 takers each make 30.
      total[code] += it.takers;
      right[code] += it.right;
    }
    // Ranks the class as a whole, so it must wait until the sums over all items are complete.
    const AreaValues priority = rank_areas(subj, total, right);
    // Areas are stored in the order of their codes, not of their priority; text and XHTML sort
    // them later.
    for (int k = 1; k <= subj.areas; ++k) {
      const auto a = static_cast<std::size_t>(k);
      c.areas.push_back({i, k, subj.area_names[a - 1], total[a], right[a], priority[a]});
    }
    // The hardest: the lowest shares right, among questions someone missed.
    std::vector<Item*> order;
    // Leaving out questions without takers also makes sure that share_right() has a value for the
    // comparison below. The pointers stay good because items no longer grows at this point.
    for (Item& it : c.items)
      if (it.subject == i && it.takers > 0 && it.right < it.takers) order.push_back(&it);
    // A stable sort keeps questions with equal shares in test order, so when a tie crosses the
    // limit the earlier question is marked.
    std::stable_sort(order.begin(), order.end(),
                     [](const Item* a, const Item* b) { return *a->share_right() < *b->share_right(); });
    // Marks fewer than kHardestPerSubject when fewer questions were missed by someone. The flag is
    // set through the pointer on the item itself, so the order of items does not change.
    for (std::size_t k = 0; k < order.size() && k < kHardestPerSubject; ++k) order[k]->hardest = true;
  }
  return c;
}

// ---- Text ----

std::string class_text(const ClassReport& c) {
  std::ostringstream o;
  int answered = 0, none = 0, damaged = 0;
  // The nested choice yields one of the three counters itself, not a copy, so the ++ outside
  // raises exactly one per student and the three add up to the class size.
  for (const Student& s : c.students)
    (s.state == Student::State::kAnswered ? answered : s.state == Student::State::kNoAnswers ? none : damaged)++;
  o << "Test Two class report\n"
    << c.students.size() << (c.students.size() == 1 ? " student" : " students") << ": " << answered << " with answers, "
    << none << " without answers, " << damaged << " damaged.\n"
    << "Shares are of the students with answers in a question's sections; a SAT\n"
       "score runs from 200 to 800 in each subject.\n";

  // The name takes 40 columns and each heading 8, the same widths as the score rows below; change
  // them together.
  o << "\nStudents\n========\n" << left_aligned("Name", 40) << "  Verbal    Math\n";
  for (const Student& s : c.students) {
    const std::string name = visible_text(s.name);
    if (s.state == Student::State::kNoAnswers) {
      o << left_aligned(cut(name, 40), 40) << "  no answers yet\n";
      continue;
    }
    if (s.state == Student::State::kDamaged) {
      o << cut(name, 78) << "\n";
      // Wrapped at 74 so that, with the four spaces of indent, a line stays within the 78 columns
      // the name is cut to.
      for (const std::string& l : wrap("damaged: " + visible_text(s.problem), 74)) o << "    " << l << "\n";
      continue;
    }
    const auto score = [&](std::size_t i) {
      return s.subjects[i].answered ? std::to_string(s.subjects[i].tally.scaled) : std::string("-");
    };
    o << left_aligned(cut(name, 40), 40) << right_aligned(score(0), 8) << right_aligned(score(1), 8) << "\n";
    for (std::size_t i = 0; i < 2; ++i)
      if (const std::vector<std::string_view> r = s.reteach(i); !r.empty())
        for (const std::string& l : wrap(std::string(subject_name(i)) + ", work on: " + joined(r, ", "), 74))
          o << "    " << l << "\n";
  }

  o << "\nQuestions\n=========\n"
       "Took: students with answers in its sections. Right, Omitted (passed or not\n"
       "answered): shares of them. A-E: how many chose each letter; Other: any other\n"
       "record (wrong too). Wrong: the wrong letter chosen most. *: among the five\n"
       "hardest of its subject.\n";
  int shown_section = 0;
  for (const Item& it : c.items) {
    // Prints a heading whenever the section changes. This needs the items of a section to stand
    // together, as build_class leaves them, and no section to be numbered 0, the starting value.
    if (it.section != shown_section) {
      shown_section = it.section;
      o << "\n" << section_title(it) << "\n   Q  Key  Took  Right  Omitted    A    B    C    D    E  Other  Wrong\n";
    }
    // The widths 4, 5, 6, 7 and 9, then 5 per letter and 7 for each of the last two, repeat the
    // spacing of the heading line, which has to change with them.
    o << right_aligned(std::to_string(it.number), 4) << right_aligned(std::string(1, it.key), 5)
      << right_aligned(std::to_string(it.takers), 6) << right_aligned(percent(it.share_right()), 7)
      << right_aligned(percent(it.share_omitted()), 9);
    for (int n : it.chose) o << right_aligned(std::to_string(n), 5);
    o << right_aligned(std::to_string(it.other), 7);
    o << right_aligned(it.most_wrong ? letter(it.most_wrong) : "-", 7) << (it.hardest ? "  *" : "") << "\n";
  }

  for (std::size_t i = 0; i < 2; ++i) {
    const std::string title = std::string(subject_name(i)) + " skill areas, by priority for the class";
    o << "\n"
      << title << "\n"
      << std::string(title.size(), '=') << "\n"
      << "Priority  Skill area                     Answers  Right  Share right\n";
    // Sorts a copy, since the report is const here. Areas of equal priority keep the order of
    // their codes.
    std::vector<ClassArea> ranked;
    for (const ClassArea& a : c.areas)
      if (a.subject == i) ranked.push_back(a);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ClassArea& a, const ClassArea& b) { return a.priority < b.priority; });
    for (const ClassArea& a : ranked)
      o << right_aligned(std::to_string(a.priority), 8) << "  " << left_aligned(std::string(a.name), 29)
        << right_aligned(std::to_string(a.answers), 9) << right_aligned(std::to_string(a.right), 7)
        << right_aligned(percent(a.share_right()), 13) << "\n";
  }
  return o.str();
}

// ---- CSV: one table, a record per question, per area and per student ----

constexpr std::array<std::string_view, 26> kCsvColumns = {
    "record",   "student", "status", "subject",           "section",     "question",      "area",   "key",    "takers",
    "answered", "right",   "wrong",  "omitted",           "share_right", "share_omitted", "A",      "B",      "C",
    "D",        "E",       "other",  "most_chosen_wrong", "hardest",     "priority",      "scaled", "reteach"};

// The place of a column, found when the program is compiled.
consteval std::size_t col(std::string_view name) {
  for (std::size_t i = 0; i < kCsvColumns.size(); ++i)
    if (kCsvColumns[i] == name) return i;
  // A throw cannot be part of a constant expression, so a misspelt column name stops the build at
  // the call instead of failing at run time.
  throw "no such column";
}

// One record: the columns it fills, every other one empty.
struct CsvRecord {
  std::array<std::string, kCsvColumns.size()> cells;
  CsvRecord(std::initializer_list<std::pair<std::size_t, std::string>> filled) {
    // The order of the pairs does not matter, as each value goes to its own column; if a column is
    // given twice, the later value stays.
    for (const auto& [at, value] : filled) cells[at] = value;
  }
  // Joins the cells as they are, without quoting. Text that could hold a comma, a quote or a line
  // break must therefore pass through csv_text before it is put in. Every line has 25 commas
  // however few cells are filled.
  std::string line() const {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    return out + "\r\n";
  }
};

std::string class_csv(const ClassReport& c) {
  std::string o;
  for (std::size_t i = 0; i < kCsvColumns.size(); ++i) o += (i ? "," : "") + std::string(kCsvColumns[i]);
  o += "\r\n";
  const auto n = [](int v) { return std::to_string(v); };
  for (const Item& it : c.items) {
    CsvRecord r{{col("record"), "question"},
                {col("subject"), std::string(subject_name(it.subject))},
                {col("section"), n(it.section)},
                {col("question"), n(it.number)},
                {col("area"), csv_text(it.area)},
                {col("key"), letter(it.key)},
                {col("takers"), n(it.takers)},
                {col("answered"), n(it.answered)},
                {col("right"), n(it.right)},
                {col("wrong"), n(it.wrong)},
                {col("omitted"), n(it.omitted)},
                {col("share_right"), decimal(it.share_right())},
                {col("share_omitted"), decimal(it.share_omitted())},
                {col("other"), n(it.other)},
                {col("most_chosen_wrong"), letter(it.most_wrong)},
                {col("hardest"), it.hardest ? "yes" : "no"}};
    // Steps from the column of A by position, so k = 2 fills C. The columns A to E must stay next
    // to each other and in this order in kCsvColumns.
    for (std::size_t k = 0; k < it.chose.size(); ++k) r.cells[col("A") + k] = n(it.chose[k]);
    o += r.line();
  }
  for (const ClassArea& a : c.areas)
    o += CsvRecord{{col("record"), "area"},
                   {col("subject"), std::string(subject_name(a.subject))},
                   {col("area"), csv_text(a.name)},
                   {col("answered"), n(a.answers)},
                   {col("right"), n(a.right)},
                   {col("wrong"), n(a.answers - a.right)},
                   {col("share_right"), decimal(a.share_right())},
                   {col("priority"), n(a.priority)}}
             .line();
  for (const Student& s : c.students) {
    const std::string name = csv_text(s.name);
    // A student without answers or with a damaged folder gets a single record with no subject,
    // while an answered one gets two, one per subject. Counting student records is thus not
    // counting students.
    if (s.state != Student::State::kAnswered) {
      const std::string status =
          s.state == Student::State::kDamaged ? csv_text("damaged: " + s.problem) : std::string("no answers");
      o += CsvRecord{{col("record"), "student"}, {col("student"), name}, {col("status"), status}}.line();
      continue;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      const SubjectReport& r = s.subjects[i];
      const std::string subject(subject_name(i));
      // The student has answers, but none in this subject: the record says so and leaves the
      // figures empty, so that a blank subject does not look like a score.
      if (!r.answered) {
        o += CsvRecord{{col("record"), "student"},
                       {col("student"), name},
                       {col("status"), "no answers"},
                       {col("subject"), subject}}
                 .line();
        continue;
      }
      o += CsvRecord{{col("record"), "student"},
                     {col("student"), name},
                     {col("status"), "answered"},
                     {col("subject"), subject},
                     {col("answered"), n(r.tally.right + r.tally.wrong)},
                     {col("right"), n(r.tally.right)},
                     {col("wrong"), n(r.tally.wrong)},
                     {col("omitted"), n(r.omitted())},
                     {col("scaled"), n(r.tally.scaled)},
                     {col("reteach"), csv_text(joined(s.reteach(i), "; "))}}
               .line();
    }
  }
  return o;
}

// ---- JSON ----

std::string class_json(const ClassReport& c) {
  using json = nlohmann::ordered_json;
  // Rounds to three decimals, as the CSV does: 2 of 3 becomes 667 / 1000 = 0.667. A share nobody
  // contributed to becomes null rather than 0.
  const auto maybe = [](std::optional<double> v) { return v ? json(std::round(*v * 1000) / 1000) : json(nullptr); };
  // The ordered kind of json keeps keys in the order they are added, so the order of the
  // statements below is the order in the output.
  json doc;
  doc["report"] = "Test Two class report";
  doc["students"] = json::array();
  for (const Student& s : c.students) {
    // A braced list made up of pairs that begin with a string becomes a JSON object, not an array;
    // the push_back calls further down rely on the same rule.
    json j = {{"student", visible_text(s.name)}, {"status", state_word(s)}};
    if (s.state == Student::State::kDamaged) j["problem"] = visible_text(s.problem);
    if (s.state == Student::State::kAnswered) {
      j["subjects"] = json::array();
      for (std::size_t i = 0; i < 2; ++i) {
        const SubjectReport& r = s.subjects[i];
        json subj = {{"subject", subject_name(i)}, {"answered", r.answered}};
        if (r.answered) {
          subj["right"] = r.tally.right;
          subj["wrong"] = r.tally.wrong;
          subj["omitted"] = r.omitted();
          subj["scaled"] = r.tally.scaled;
          // Set before the loop so that the key is there as an empty array when there is nothing
          // to work on.
          subj["reteach"] = json::array();
          for (std::string_view a : s.reteach(i)) subj["reteach"].push_back(a);
        } else {
          // For a blank subject only scaled is written, as null; right, wrong, omitted and reteach
          // are absent, so a reader should look at answered first.
          subj["scaled"] = nullptr;
        }
        j["subjects"].push_back(subj);
      }
    }
    doc["students"].push_back(j);
  }
  doc["questions"] = json::array();
  for (const Item& it : c.items) {
    json chose = json::object();
    for (std::size_t l = 0; l < 5; ++l) chose[std::string(1, static_cast<char>('A' + l))] = it.chose[l];
    doc["questions"].push_back({{"subject", subject_name(it.subject)},
                                {"section", it.section},
                                {"question", it.number},
                                {"area", it.area},
                                {"key", letter(it.key)},
                                {"takers", it.takers},
                                {"answered", it.answered},
                                {"right", it.right},
                                {"wrong", it.wrong},
                                {"omitted", it.omitted},
                                {"share_right", maybe(it.share_right())},
                                {"share_omitted", maybe(it.share_omitted())},
                                {"chose", chose},
                                {"other", it.other},
                                {"most_chosen_wrong", it.most_wrong ? json(letter(it.most_wrong)) : json(nullptr)},
                                {"hardest", it.hardest}});
  }
  doc["areas"] = json::array();
  for (const ClassArea& a : c.areas)
    doc["areas"].push_back({{"subject", subject_name(a.subject)},
                            {"area", a.name},
                            {"priority", a.priority},
                            {"answers", a.answers},
                            {"right", a.right},
                            {"share_right", maybe(a.share_right())}});
  // Bytes that are not valid UTF-8 are written as the replacement character. By default dump
  // throws on them, and one odd name would cost the whole report. Other characters beyond ASCII
  // are written as they are, not escaped.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// ---- XHTML with inline SVG ----

namespace {

// Drawn in a box 170 mm wide at most: within the printable width of A4 and
// of Letter with margins of 15 mm.
constexpr int kChartWidth = 640;

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The class's scaled scores of a subject in bands of 50 points.
std::string distribution_chart(const ClassReport& c, std::size_t subject) {
  std::array<int, 12> bands{};
  // Starts at 1 and not 0 because the bar heights are divided by it, even when nobody has a score.
  int most = 1;
  for (const Student& s : c.students) {
    if (s.state != Student::State::kAnswered || !s.subjects[subject].answered) continue;
    // Band 0 begins at 200: a score of 640 gives 440 / 50 = 8, the band from 600. A full 800 would
    // give 12, one past the end, so it joins the band from 750; a score below 200 is held in band
    // 0.
    const int band = std::min(11, (s.subjects[subject].tally.scaled - 200) / 50);
    most = std::max(most, ++bands[static_cast<std::size_t>(std::max(0, band))]);
  }
  const int h = 180, top = 20, bottom = 40, left = 40, bar = (kChartWidth - left - 10) / 12;
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kChartWidth << " " << h
    << "\" class=\"chart\" role=\"img\" aria-label=\"" << subject_name(subject)
    << ": how many students scored in each band of 50 points\">\n";
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const int x = left + static_cast<int>(b) * bar;
    // Scales the fullest band to the whole 120 units of drawing height. Multiplying first matters
    // in whole numbers: with 3 students and most at 6, 3 * 120 / 6 is 60, while 3 / 6 would
    // already be 0.
    const int height = bands[b] * (h - top - bottom) / most;
    // SVG counts y downwards, so a bar's upper edge is the base line less its height. The 2 units
    // on each side leave a gap between bars.
    o << "<rect x=\"" << x + 2 << "\" y=\"" << h - bottom - height << "\" width=\"" << bar - 4 << "\" height=\""
      << height << "\" fill=\"#2a6fb0\"/>";
    if (bands[b] > 0)
      o << "<text x=\"" << x + bar / 2 << "\" y=\"" << h - bottom - height - 4
        << "\" font-size=\"12\" text-anchor=\"middle\">" << bands[b] << "</text>";
    o << "<text x=\"" << x + bar / 2 << "\" y=\"" << h - bottom + 15 << "\" font-size=\"11\" text-anchor=\"middle\">"
      << 200 + 50 * static_cast<int>(b) << "</text>\n";
  }
  o << "<text x=\"" << left << "\" y=\"" << h - 8 << "\" font-size=\"12\">SAT score (from the band's lowest)</text>\n";
  return o.str() + "</svg>\n";
}

// A bar per question of the subject, as tall as its share right; the
// hardest in red with their names.
std::string question_chart(const ClassReport& c, std::size_t subject) {
  std::vector<const Item*> items;
  for (const Item& it : c.items)
    if (it.subject == subject) items.push_back(&it);
  const int h = 220, top = 30, bottom = 30, left = 40;
  // A fraction is needed here because the bars are narrow: 80 questions in 590 units get 7.375
  // each, where whole units would leave 30 unused at the right.
  const double bar = static_cast<double>(kChartWidth - left - 10) / static_cast<double>(items.size());
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kChartWidth << " " << h
    << "\" class=\"chart\" role=\"img\" aria-label=\"" << subject_name(subject)
    << ": the share right of each question, the hardest in red\">\n";
  for (int p = 0; p <= 100; p += 50) {
    // Uses the same scale as the bars, 160 units for 100%: the line for 50% lies at 190 - 80 =
    // 110.
    const int y = h - bottom - p * (h - top - bottom) / 100;
    o << "<line x1=\"" << left << "\" x2=\"" << kChartWidth - 10 << "\" y1=\"" << y << "\" y2=\"" << y
      << "\" stroke=\"#ddd\"/><text x=\"2\" y=\"" << y + 4 << "\" font-size=\"11\">" << p << "%</text>\n";
  }
  int section = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Item& it = *items[k];
    const double x = left + static_cast<double>(k) * bar;
    // Labels a section under its first bar only, which again needs the items grouped by section.
    if (it.section != section) {
      section = it.section;
      o << "<text x=\"" << num(x) << "\" y=\"" << h - 8 << "\" font-size=\"12\">Section " << section << "</text>\n";
    }
    // A question without takers gets a bar of no height; its title still tells it apart from one
    // that everybody missed, by "-" instead of 0%.
    const double height = it.share_right().value_or(0) * (h - top - bottom);
    o << "<rect x=\"" << num(x + 0.5) << "\" y=\"" << num(h - bottom - height) << "\" width=\"" << num(bar - 1)
      << "\" height=\"" << num(height) << "\" fill=\"" << (it.hardest ? "#c0392b" : "#2a6fb0") << "\"><title>Section "
      << it.section << ", question " << it.number << ": " << percent(it.share_right()) << " right</title></rect>";
    if (it.hardest)
      o << "<text x=\"" << num(x + bar / 2) << "\" y=\"" << num(h - bottom - height - 4)
        << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#c0392b\">" << it.number << "</text>";
    o << "\n";
  }
  return o.str() + "</svg>\n";
}

// The areas in the class's priority order, each a bar of its share right.
std::string area_ranking(const std::vector<ClassArea>& ranked, std::string_view subject) {
  // Leaves 220 units for the names and 60 for the percentage, so a full bar is 360 wide and a
  // share of 0.5 draws 180 over the grey track.
  const int row = 20, label = 220, width = kChartWidth - label - 60;
  // Each area adds a row of 20; the extra 10 is the 5 above the first row, where y starts, and 5
  // below the last.
  const int h = row * static_cast<int>(ranked.size()) + 10;
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kChartWidth << " " << h
    << "\" class=\"chart\" role=\"img\" aria-label=\"" << subject
    << " skill areas by priority for the class, each with its share right\">\n";
  int y = 5;
  // Draws the areas in the order given, so the caller has to sort them by priority first.
  for (const ClassArea& a : ranked) {
    const double got = a.share_right().value_or(0) * width;
    o << "<text x=\"0\" y=\"" << y + 14 << "\" font-size=\"12\">" << a.priority << ". " << html_escape(a.name)
      << "</text><rect x=\"" << label << "\" y=\"" << y + 2 << "\" width=\"" << width
      << "\" height=\"14\" fill=\"#ddd\"/><rect x=\"" << label << "\" y=\"" << y + 2 << "\" width=\"" << num(got)
      << "\" height=\"14\" fill=\"#2a6fb0\"/><text x=\"" << label + width + 6 << "\" y=\"" << y + 14
      << "\" font-size=\"12\">" << percent(a.share_right()) << "</text>\n";
    y += row;
  }
  return o.str() + "</svg>\n";
}

}  // namespace

std::string class_html(const ClassReport& c) {
  std::ostringstream o;
  // The page carries the XHTML namespace, so it has to stay well-formed XML: elements without
  // content are closed with a slash, and names and problems go through html_escape.
  o << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
       "<title>Test Two class report</title>\n<style>\n"
       "@page{margin:15mm}\n"
       "body{font-family:sans-serif;max-width:170mm;margin:1em auto;font-size:11pt}\n"
       "svg.chart{width:100%;height:auto;display:block;margin:0.5em 0}\n"
       "table{border-collapse:collapse;font-size:9pt}td,th{border:1px solid #999;padding:1px "
       "5px}td.n{text-align:right}\n"
       "thead{display:table-header-group}tr,svg,h2,h3{page-break-inside:avoid;break-inside:avoid}\n"
       "h2{page-break-after:avoid;break-after:avoid}\n"
       "@media print{body{margin:0;max-width:none}}\n</style>\n</head>\n<body>\n"
       "<h1>Test Two class report</h1>\n";
  int answered = 0;
  for (const Student& s : c.students) answered += s.state == Student::State::kAnswered;
  o << "<p>" << c.students.size() << " students, " << answered
    << " with answers. Shares are of the students with answers in a question's sections; a SAT score runs "
       "from 200 to 800 in each subject.</p>\n";

  o << "<section>\n<h2>Students</h2>\n<table>\n<thead><tr><th>Student</th><th>Verbal</th><th>Math</th><th>Work on "
       "first</th></tr></thead>\n<tbody>\n";
  for (const Student& s : c.students) {
    o << "<tr><td>" << html_escape(s.name) << "</td>";
    if (s.state != Student::State::kAnswered) {
      // One cell spans the Verbal, Math and "Work on first" columns, so the row is as wide as the
      // others.
      o << "<td colspan=\"3\">"
        << (s.state == Student::State::kDamaged ? "damaged: " + html_escape(s.problem) : std::string("no answers yet"))
        << "</td></tr>\n";
      continue;
    }
    for (std::size_t i = 0; i < 2; ++i)
      o << "<td class=\"n\">" << (s.subjects[i].answered ? std::to_string(s.subjects[i].tally.scaled) : "-") << "</td>";
    o << "<td>";
    // The line break is written only before Math, and only if Verbal listed something, so a cell
    // with one subject has no empty line.
    for (std::size_t i = 0; i < 2; ++i)
      if (const auto r = s.reteach(i); !r.empty())
        o << (i == 1 && !s.reteach(0).empty() ? "<br/>" : "") << subject_name(i) << ": "
          << html_escape(joined(r, "; "));
    o << "</td></tr>\n";
  }
  o << "</tbody>\n</table>\n</section>\n";

  for (std::size_t i = 0; i < 2; ++i) {
    const std::string_view name = subject_name(i);
    o << "<section>\n<h2>" << name << "</h2>\n<h3>The class's scores</h3>\n"
      << distribution_chart(c, i) << "<h3>Share right per question</h3>\n"
      << question_chart(c, i);
    std::vector<ClassArea> ranked;
    for (const ClassArea& a : c.areas)
      if (a.subject == i) ranked.push_back(a);
    // The same order as in the text report, and needed before area_ranking, which does not sort.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ClassArea& a, const ClassArea& b) { return a.priority < b.priority; });
    o << "<h3>Skill areas, by priority for the class</h3>\n" << area_ranking(ranked, name) << "</section>\n";
  }

  o << "<section>\n<h2>Questions</h2>\n<p>Took: students with answers in its sections; right and omitted (passed or "
       "not answered) are shares of them; A-E: how many chose each letter, other: any other record (wrong too); the "
       "five hardest of each subject are marked.</p>\n<table>\n"
       "<thead><tr><th>Section</th><th>Question</th><th>Skill area</th><th>Key</th><th>Took</th><th>Right</th>"
       "<th>Omitted</th><th>A</th><th>B</th><th>C</th><th>D</th><th>E</th><th>Other</th><th>Wrong "
       "most</th><th>Hardest</th>"
       "</tr></thead>\n<tbody>\n";
  for (const Item& it : c.items) {
    o << "<tr><td class=\"n\">" << it.section << "</td><td class=\"n\">" << it.number << "</td><td>"
      << html_escape(it.area) << "</td><td>" << it.key << "</td><td class=\"n\">" << it.takers
      << "</td><td class=\"n\">" << percent(it.share_right()) << "</td><td class=\"n\">" << percent(it.share_omitted())
      << "</td>";
    // One cell per letter, matching the headings A to E in the table head above; the two must keep
    // the same number and order.
    for (int k : it.chose) o << "<td class=\"n\">" << k << "</td>";
    o << "<td class=\"n\">" << it.other << "</td><td>" << (it.most_wrong ? letter(it.most_wrong) : "-") << "</td><td>"
      << (it.hardest ? "hardest" : "") << "</td></tr>\n";
  }
  o << "</tbody>\n</table>\n</section>\n</body>\n</html>\n";
  return o.str();
}

}  // namespace testtwo::report
