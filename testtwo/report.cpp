/*
 * Turns the answer files of a folder into a score report and renders it as text, HTML, CSV or
 * JSON. read_pair() and read_answers() fetch the records, build() scores them, ranks the areas
 * and, on request, adds the texts of wrongly answered questions, and the as_ functions render the
 * finished Report without touching the disk. A file that cannot be read surfaces as a ReportError
 * whose message names it. build() fills in the heading but not the student, about, taken or
 * never_taken fields, so a caller that wants those shown sets them before rendering.
 */
#include "testtwo/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/cp437.h"
#include "runtime/system.h"
#include "testtwo/answer_file.h"
#include "testtwo/pairs.h"
#include "testtwo/question_file.h"

namespace testtwo::report {

namespace {

namespace fs = std::filesystem;

// The files are read through the System's file operations, as the analysis
// programs read them, with nothing on a screen: no display, no keys.
class NoDisplay final : public rt::Backend {
 public:
  void present(const rt::Screen&) override {}
  std::string read_key() override { return {}; }
  void wait_for_input(double) override {}
  double monotonic_seconds() override { return 0; }
  void sleep(double) override {}
  double seconds_since_midnight() override { return 0; }
  int terminate_requested() override { return 0; }
  int start_program(std::string_view, const rt::Screen&) override { return 1; }
  void shutdown() override {}
  void ring_bell() override {}
};
class NoSound final : public rt::Speaker {
 public:
  void tone(double, double) override {}
  void beep() override {}
};

// The member order matters: display and sound are handed to sys, so they must be built before it
// and destroyed after it.
struct Files {
  NoDisplay display;
  NoSound sound;
  rt::System sys;
  explicit Files(const fs::path& folder) : sys("trevanic report", display, sound, folder) {}
};

// One number serves for answer files and question files alike, because each is closed again before
// the next is opened.
constexpr int kFile = 2;

std::string failure(const fs::path& folder, int number, const std::string& file) {
  // An answer file with a line of more than one answer stops the read as a
  // short one does.
  const answer_file::Finding found =
      number == rt::kInputPastEnd && file.starts_with('T')
          ? answer_file::inspect(folder / file, testtwo::pair_of(file.substr(1)).question_count, false)
          : answer_file::Finding{};
  // Reading past the end can mean a short file or, through read_records(), a line with a comma in
  // it; the second look at the file in found tells the two apart. That look is for answer files
  // alone, whose names start with "T": "T6A" without its first letter gives the pair code.
  const std::string what = number == rt::kFileNotFound                     ? "is missing"
                           : found.fault == answer_file::Fault::kSplitLine ? "is damaged (" + found.describe() + ")"
                           : number == rt::kInputPastEnd                   ? "is damaged (it ends too soon)"
                                                         : "cannot be read: " + std::string(rt::error_meaning(number));
  return (folder / file).string() + " " + what;
}

// Within this namespace this hides testtwo::pair_of() and gives the facts' Pair instead of a
// PairData, which is why failure() spells out the other one. A code other than that of 6A gives
// 6B.
const test_two::Pair& pair_of(std::string_view code) {
  return code == test_two::k6A.code ? test_two::k6A : test_two::k6B;
}

// A text line as words: the files pad lines to the 40 columns of a piece,
// which means nothing off the screen.
std::string trim(std::string_view s) {
  // Extraction splits at runs of white space, so blanks inside the text shrink too: "  a   b "
  // becomes "a b".
  std::istringstream in{std::string(s)};
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// 1-5 for a one-letter answer A-E, else 0.
int choice_of(std::string_view answer) {
  // "C" gives 3; "P", "-" and an empty answer give 0.
  return answer.size() == 1 && answer[0] >= 'A' && answer[0] <= 'E' ? answer[0] - 'A' + 1 : 0;
}

// The result points into pairs, so it holds only while that vector is left unchanged; null when
// the code is not there.
const PairAnswers* find_pair(const std::vector<PairAnswers>& pairs, std::string_view code) {
  for (const PairAnswers& p : pairs)
    if (p.code == code) return &p;
  return nullptr;
}

// The subject's answers in analysis order, as the analysis reads them; a pair
// without records gives "-" for its questions.
std::vector<std::string> subject_answers(const Subject& s, const std::vector<PairAnswers>& pairs) {
  std::vector<std::string> out;
  for (const Section& sec : s.sections) {
    const PairAnswers* p = find_pair(pairs, sec.pair_code);
    for (int n = 0; n < sec.count; ++n) {
      // The skip is where the section starts in its pair's records: with a skip of 40, its first
      // question would read records[40]. The bounds test below covers a pair with no records, so
      // the result has one entry per question either way.
      const auto at = static_cast<std::size_t>(sec.skip + n);
      out.push_back(p && at < p->records.size() ? p->records[at] : "-");
    }
  }
  return out;
}

bool pair_answered(const std::vector<PairAnswers>& pairs, std::string_view code) {
  const PairAnswers* p = find_pair(pairs, code);
  return p && p->answered();
}

std::string pad(std::string_view s, std::size_t width) {
  std::string out(s);
  // Measures columns, not bytes, so that names with UTF-8 characters line up. The comparison comes
  // first because the unsigned subtraction would wrap around for a text wider than the field; such
  // a text is kept uncut.
  if (columns(out) < width) out.append(width - columns(out), ' ');
  return out;
}
std::string right(int v, std::size_t width) {
  const std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

// Sections 2 and 5 give "2 and 5". The renderers call this only for a subject with at least one
// answered section.
std::string section_list(const SubjectReport& s) {
  std::string out;
  for (int n : s.unanswered_sections) out += (out.empty() ? "" : " and ") + std::to_string(n);
  return out;
}

}  // namespace

bool PairAnswers::answered() const {
  // A single record other than "-" is enough. An empty list, as an empty answer file gives, counts
  // as not answered.
  return std::any_of(records.begin(), records.end(), [](const std::string& r) { return r != "-"; });
}

PairAnswers read_pair(const fs::path& folder, std::string_view code) {
  Files f(folder);
  PairAnswers out{std::string(code), {}};
  try {
    f.sys.open(kFile, answer_file_name(code), rt::FileMode::kInput);
    out.records = read_answer_records(f.sys, kFile, pair_of(code).question_count());
    f.sys.close(kFile);
  } catch (const rt::FatalError& e) {
    // The System has no error trap installed, so its file errors arrive here as exceptions.
    throw ReportError(failure(folder, e.error.number, e.error.file));
  }
  return out;
}

std::vector<PairAnswers> read_answers(const fs::path& folder) {
  std::vector<PairAnswers> out;
  // The first unreadable file throws out of the loop, so a caller gets the full list or none.
  for (const test_two::Pair& p : test_two::kPairs) out.push_back(read_pair(folder, p.code));
  return out;
}

std::string_view outcome_word(Mark mark) {
  switch (mark) {
    case Mark::kRight:
      return "right";
    case Mark::kWrong:
      return "wrong";
    // Leaves the switch for the return below it, which thereby also serves a value outside the
    // enumerators.
    case Mark::kSkipped:
      break;
  }
  return "omitted";
}

std::array<int, 2> scaled_scores(const std::vector<PairAnswers>& pairs) {
  // Verbal is at index 0 and math at index 1. A 0 stands for no answers and cannot be taken for a
  // score, as the scale starts at 200.
  std::array<int, 2> out{};
  const Subject* subjects[] = {&verbal(), &math()};
  for (std::size_t i = 0; i < 2; ++i) {
    const Subject& s = *subjects[i];
    bool any = false;
    // One answered section is enough for a score; the questions of an unanswered one go in as "-".
    for (const Section& sec : s.sections) any = any || pair_answered(pairs, sec.pair_code);
    out[i] = any ? score_answers(s, subject_answers(s, pairs)).scaled : 0;
  }
  return out;
}

Report build(const fs::path& folder, const std::vector<PairAnswers>& pairs, bool with_texts) {
  Report r;
  r.heading = "The answers now stored";
  r.pairs = pairs;
  const Subject* subjects[] = {&verbal(), &math()};
  Files f(folder);
  // Shared by both subjects, so that a text file is read at most once for the whole report.
  QuestionTexts texts;
  for (std::size_t i = 0; i < 2; ++i) {
    const Subject& s = *subjects[i];
    SubjectReport& out = r.subjects[i];
    out.name = i == 0 ? "Verbal" : "Math";
    out.questions = s.questions;
    const std::vector<std::string> answers = subject_answers(s, pairs);
    // Computed even for a subject without answers; out.answered tells the renderers whether the
    // score means anything.
    out.tally = score_answers(s, answers);
    for (const Section& sec : s.sections) {
      if (pair_answered(pairs, sec.pair_code))
        out.answered = true;
      else
        out.unanswered_sections.push_back(sec.number);
    }
    const AreaValues priority = rank_areas(s, out.tally.area_total, out.tally.area_right);
    for (int k = 1; k <= s.areas; ++k) {
      // The priorities and the tally's area arrays count from 1, the area names from 0, hence the
      // a - 1 below.
      const auto a = static_cast<std::size_t>(k);
      out.areas.push_back({s.area_names[a - 1], priority[a], out.tally.area_total[a], out.tally.area_right[a]});
    }
    for (int j = 1; j <= s.questions; ++j) {
      const Place at = place_of(s, j);
      Question q;
      q.pair = std::string(at.pair_code);
      q.section = at.section;
      q.number = at.in_section;
      q.analysis = j;
      // Area codes count from 1 too, so code 1 is the name at index 0.
      q.area = s.area_names[static_cast<std::size_t>(area_code(s.codes, j) - 1)];
      q.answer = answers[static_cast<std::size_t>(j - 1)];
      q.key = std::string(key_letter(s, j));
      q.mark = classify(q.answer, q.key);
      // Texts are fetched for wrong answers only, so a missing text file fails the report just
      // when one of its questions is needed.
      if (q.mark == Mark::kWrong && with_texts) {
        const QuestionTexts::Group& g =
            texts.group(f.sys, kFile, at.pair_code, (at.pair_wide - 1) / test_two::kGroupSize);
        // QuestionTexts keeps the error number instead of throwing, so it has to be checked before
        // the lines are used.
        if (g.error != 0) throw ReportError(failure(folder, g.error, g.file));
        // The pair-wide number counts from 1. With groups of five, question 7 is in group (7 - 1)
        // / 5 = 1 at position (7 - 1) % 5 + 1 = 2.
        const auto pos = static_cast<std::size_t>((at.pair_wide - 1) % test_two::kGroupSize + 1);
        // Made visible before the words are split, so that only spaces part
        // them and every other byte shows as the walk draws it.
        const auto line = [&](int k) { return trim(visible_bytes(g.lines[static_cast<std::size_t>(k)][pos])); };
        q.lead = line(1);
        for (int c = 2; c <= 6; ++c)
          if (std::string choice = line(c); !choice.empty()) q.choices.push_back(std::move(choice));
        if (at.verbal) {
          if (const int yours = choice_of(q.answer); yours != 0)
            q.explanation.push_back("Why " + q.answer + " is wrong: " + line(yours + 7));
          q.explanation.push_back("Why " + q.key + " is right: " + line(choice_of(q.key) + 7));
        } else {
          q.explanation.push_back("Solution: " + trim(line(8) + " " + line(9)));
        }
      }
      out.items.push_back(std::move(q));
    }
  }
  return r;
}

namespace {

// as_html() writes this text and kNeverTaken without escaping, so neither may contain &, < or >.
constexpr std::string_view kScoreMeaning =
    "A SAT score runs from 200 (the lowest) to 800 (the highest) in each subject: each right answer raises it, "
    "each wrong one takes away a quarter of that, an omitted question neither.";
constexpr std::string_view kNeverTaken = "No test has been taken in this folder yet.";

bool any_answered(const Report& r) {
  return std::any_of(r.subjects.begin(), r.subjects.end(), [](const SubjectReport& s) { return s.answered; });
}

// Lines of the wrapped text behind an indent, the first one behind first.
void put_wrapped(std::ostringstream& o, std::string_view text, std::string_view first, std::string_view rest) {
  // Room is kept for the longer prefix, so lines stay within 80 columns wherever the words allow
  // it: with prefixes of 2 and 6 blanks the text wraps at 74.
  const std::vector<std::string> lines = wrap(text, 80 - std::max(first.size(), rest.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) o << (i == 0 ? first : rest) << lines[i] << "\n";
}

}  // namespace

std::vector<Area> by_priority(const SubjectReport& s) {
  std::vector<Area> out = s.areas;
  // Lowest priority number first; the stable sort keeps areas of equal priority in their given
  // order. It sorts a copy, so the report itself, and with it the JSON output, keeps the area
  // order.
  std::stable_sort(out.begin(), out.end(), [](const Area& a, const Area& b) { return a.priority < b.priority; });
  return out;
}

std::string pair_sections(std::string_view pair_code) {
  const test_two::Pair& p = pair_of(pair_code);
  return "Sections " + std::to_string(p.sections[0].number) + " and " + std::to_string(p.sections[1].number);
}

std::string as_text(const Report& r) {
  std::ostringstream o;
  o << "Test Two score report\n";
  if (!r.student.empty()) o << "Student: " << visible_text(r.student) << "\n";
  // The heading is a fallback, used when neither a student nor an about line is set.
  if (const std::string& about = r.about.empty() && r.student.empty() ? r.heading : r.about; !about.empty())
    o << visible_text(about) << "\n";
  if (r.never_taken) {
    o << kNeverTaken << "\n";
    return o.str();
  }
  for (const PairAnswers& p : r.pairs)
    if (!p.answered()) o << pair_sections(p.code) << ": no answers yet.\n";
  // The explanation of the scale is left out when no score follows.
  if (any_answered(r)) {
    o << "\n";
    put_wrapped(o, kScoreMeaning, "", "");
  }
  for (const SubjectReport& s : r.subjects) {
    o << "\n" << s.name << "\n" << std::string(s.name.size(), '=') << "\n";
    if (!s.answered) {
      o << "No answers yet, so no score.\n";
      continue;
    }
    if (!s.unanswered_sections.empty()) o << "Section " << section_list(s) << " has no answers yet.\n";
    o << "Total " << s.questions << "   Right " << s.tally.right << "   Wrong " << s.tally.wrong << "   Omitted "
      << s.omitted() << "   SAT score " << s.tally.scaled << "\n\n";
    // The heading's columns match the numbers below: "Priority" is 8 wide, and "Total" and "Right"
    // are 7 each with their two leading blanks.
    o << pad("Skill area", 30) << "Priority  Total  Right\n";
    for (const Area& a : by_priority(s))
      o << pad(a.name, 30) << right(a.priority, 8) << right(a.total, 7) << right(a.right, 7) << "\n";
    o << "\nQuestions answered incorrectly\n";
    bool any = false;
    for (const Question& q : s.items) {
      if (q.mark != Mark::kWrong) continue;
      any = true;
      o << "\nSection " << q.section << ", question " << q.number << " (" << q.area << "): your answer "
        << visible_bytes(q.answer) << ", the key " << q.key << "\n";
      if (!q.lead.empty()) put_wrapped(o, q.lead, "  ", "  ");
      // Later lines of a choice are indented deeper than its first, so that a wrapped choice is
      // not mistaken for two.
      for (const std::string& c : q.choices) put_wrapped(o, c, "  ", "      ");
      for (const std::string& e : q.explanation) put_wrapped(o, e, "    ", "    ");
    }
    if (!any) o << "None.\n";
  }
  return o.str();
}

std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  // Words inside brackets are held together with the words around them.
  std::vector<std::vector<std::string>> units;
  std::istringstream in{std::string(text)};
  int depth = 0;
  for (std::string word; in >> word;) {
    // depth still holds the count before this word, so the word that opens a bracket starts a unit
    // and the one that closes it stays in that unit: "see (a b) now" gives "see", "(a b)" and
    // "now".
    if (depth > 0 && !units.empty())
      units.back().push_back(word);
    else
      units.push_back({word});
    for (char c : word) {
      if (c == '(' || c == '[' || c == '{') ++depth;
      // A closing bracket without an opening one is ignored, so that depth never falls below 0.
      if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    }
  }
  std::vector<std::string> lines;
  std::string line;
  const auto put = [&](const std::string& piece) {
    // The 1 is the joining blank. At width 10, "see" and "(a b)" make 3 + 1 + 5 = 9 and share a
    // line, while "now" would make 13 and starts the next. A word wider than the width gets a line
    // to itself, uncut.
    if (!line.empty() && columns(line) + 1 + columns(piece) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + piece;
  };
  for (const std::vector<std::string>& unit : units) {
    std::string whole;
    for (const std::string& w : unit) whole += (whole.empty() ? "" : " ") + w;
    if (columns(whole) <= width) {
      put(whole);
    } else {
      // A unit too wide for one line is broken between its words after all; this also catches the
      // long unit that an unclosed bracket creates.
      for (const std::string& w : unit) put(w);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string html_escape(std::string_view text) {
  std::string out;
  // Running visible_text() first keeps control characters out of the markup. The result fits
  // element text and double-quoted attributes.
  for (char c : visible_text(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The skill areas as bars: the questions of each area in grey, those right
// over them in blue.
std::string area_chart(const SubjectReport& s) {
  const int bar_width = 360, row = 22, label = 200;
  // Starts at 1 so that the divisions below are never by zero, even when no area has questions.
  int most = 1;
  for (const Area& a : s.areas) most = std::max(most, a.total);
  const int height = row * static_cast<int>(s.areas.size()) + 10;
  std::ostringstream o;
  // The extra 60 leaves room for the count printed to the right of the longest bar.
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << label + bar_width + 60 << "\" height=\"" << height
    << "\" role=\"img\" aria-label=\"" << s.name << " skill areas: questions and right answers\">\n";
  int y = 5;
  for (const Area& a : by_priority(s)) {
    // Multiplies before dividing, as the integer quotient alone would mostly be 0. With most = 20,
    // an area with 5 right of 10 gets bars of 90 and 180.
    const int total = a.total * bar_width / most, got = a.right * bar_width / most;
    // SVG paints in document order, so the bar of right answers must come after the grey one to
    // lie on top of it.
    o << "<text x=\"0\" y=\"" << y + 15 << "\" font-size=\"13\">" << html_escape(a.name) << "</text>"
      << "<rect x=\"" << label << "\" y=\"" << y + 3 << "\" width=\"" << total
      << "\" height=\"16\" fill=\"#ccc\"/><rect x=\"" << label << "\" y=\"" << y + 3 << "\" width=\"" << got
      << "\" height=\"16\" fill=\"#2a6fb0\"/><text x=\"" << label + total + 6 << "\" y=\"" << y + 15
      << "\" font-size=\"12\">" << a.right << "/" << a.total << "</text>\n";
    y += row;
  }
  o << "</svg>\n";
  return o.str();
}

}  // namespace

std::string as_html(const Report& r) {
  std::ostringstream o;
  o << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
       "<title>Test Two score report</title>\n<style>\nbody{font-family:sans-serif;max-width:50em;margin:1em auto}\n"
       "table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 8px}td.n{text-align:right}\n"
       "section{page-break-inside:avoid}@media print{body{margin:0}}\n</style>\n</head>\n<body>\n"
       "<h1>Test Two score report</h1>\n";
  if (!r.student.empty()) o << "<p>Student: " << html_escape(r.student) << "</p>\n";
  if (const std::string& about = r.about.empty() && r.student.empty() ? r.heading : r.about; !about.empty())
    o << "<p>" << html_escape(about) << "</p>\n";
  if (r.never_taken) {
    // This early return closes body and html itself, just as the unanswered subject below closes
    // its own section before moving on.
    o << "<p>" << kNeverTaken << "</p>\n</body>\n</html>\n";
    return o.str();
  }
  for (const PairAnswers& p : r.pairs)
    if (!p.answered()) o << "<p>" << pair_sections(p.code) << ": no answers yet.</p>\n";
  if (any_answered(r)) o << "<p>" << kScoreMeaning << "</p>\n";
  for (const SubjectReport& s : r.subjects) {
    o << "<section>\n<h2>" << s.name << "</h2>\n";
    if (!s.answered) {
      o << "<p>No answers yet, so no score.</p>\n</section>\n";
      continue;
    }
    if (!s.unanswered_sections.empty()) o << "<p>Section " << section_list(s) << " has no answers yet.</p>\n";
    o << "<table><tr><th>Total</th><th>Right</th><th>Wrong</th><th>Omitted</th><th>SAT score</th></tr>\n<tr><td "
         "class=\"n\">"
      << s.questions << "</td><td class=\"n\">" << s.tally.right << "</td><td class=\"n\">" << s.tally.wrong
      << "</td><td class=\"n\">" << s.omitted() << "</td><td class=\"n\">" << s.tally.scaled << "</td></tr></table>\n";
    o << "<h3>Skill areas</h3>\n" << area_chart(s);
    o << "<table><tr><th>Skill area</th><th>Priority</th><th>Total</th><th>Right</th></tr>\n";
    for (const Area& a : by_priority(s))
      o << "<tr><td>" << html_escape(a.name) << "</td><td class=\"n\">" << a.priority << "</td><td class=\"n\">"
        << a.total << "</td><td class=\"n\">" << a.right << "</td></tr>\n";
    o << "</table>\n<h3>Questions answered incorrectly</h3>\n";
    bool any = false;
    for (const Question& q : s.items) {
      if (q.mark != Mark::kWrong) continue;
      // The list opens with the first wrong question and closes below on the same flag, so an
      // empty dl is never written.
      if (!any) o << "<dl>\n";
      any = true;
      o << "<dt>Section " << q.section << ", question " << q.number << " (" << html_escape(q.area) << "): your answer "
        << html_escape(visible_bytes(q.answer)) << ", the key " << q.key << "</dt>\n";
      if (!q.lead.empty()) o << "<dd class=\"lead\">" << html_escape(q.lead) << "</dd>\n";
      for (const std::string& c : q.choices) o << "<dd class=\"choice\">" << html_escape(c) << "</dd>\n";
      for (const std::string& e : q.explanation) o << "<dd>" << html_escape(e) << "</dd>\n";
    }
    o << (any ? "</dl>\n" : "<p>None.</p>\n") << "</section>\n";
  }
  o << "</body>\n</html>\n";
  return o.str();
}

std::string visible_bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes outside printable ASCII are looked up one at a time in code page 437. Two bytes that
    // happen to form valid UTF-8 therefore still give two characters, unlike in visible_text().
    if (b >= 0x20 && b < 0x7F)
      out += c;
    else
      out += rt::cp437::utf8(rt::cp437::to_unicode(b));
  }
  return out;
}

namespace {

// The length of the UTF-8 sequence of a printable character at the start of
// s; 0 for a control, U+FFFE, U+FFFF, or bytes that are not UTF-8 (cut
// short, overlong, a surrogate, past U+10FFFF).
std::size_t printable_at(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Reads the first byte unchecked, so s must not be empty; the loop in visible_text() sees to
  // that.
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t n = 0;
  char32_t u = 0, least = 0;
  // The leads 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only values past
  // U+10FFFF, so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, u = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, u = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, u = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with u = 3 and gives (3 << 6) | 0x29 =
    // 0xE9.
    u = (u << 6) | (byte(i) & 0x3Fu);
  }
  // The check against least catches overlong forms: E0 80 80 decodes to 0, below the 0x800 that
  // three bytes must reach.
  if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  if (u < 0xA0 || u == 0xFFFE || u == 0xFFFF) return 0;  // C1 controls, and what XML forbids
  return n;
}

bool is_number(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  const std::size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point), part = point == s.npos ? "" : s.substr(point + 1);
  const auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == d.npos; };
  // At least one digit is required, so "-.5" and "12." pass while "-" and "." do not. A second
  // point stays in part and fails the digit test, as does an exponent.
  return whole.size() + part.size() > 0 && digits(whole) && digits(part);
}

}  // namespace

std::string visible_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t n = printable_at(text);
    if (n > 0) {
      out += text.substr(0, n);
    } else {
      // Steps over a single byte, so that a valid sequence starting right after a bad byte is
      // still recognised.
      n = 1;
      out += rt::cp437::utf8(rt::cp437::to_unicode(static_cast<std::uint8_t>(text[0])));
    }
    text.remove_prefix(n);
  }
  return out;
}

std::size_t columns(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes, so one code point is one column: "é"
  // has two bytes and counts 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

std::string csv_text(std::string_view text) {
  // "=1+1" becomes "'=1+1", while "-5" stays a number and a lone "-", the record of an unanswered
  // question, is left alone by the size test. The apostrophe goes in before csv_field() so that it
  // ends up inside the quotes.
  std::string cell = visible_text(text);
  // Spreadsheets take such a cell for a formula; the apostrophe makes it
  // text, as the usual advice for CSV export has it.
  if (cell.size() > 1 && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos && !is_number(cell))
    cell.insert(0, 1, '\'');
  return csv_field(cell);
}

std::string csv_field(std::string_view text) {
  // Only a cell with a comma, quote or line break is quoted, with its quotes doubled: a"b becomes
  // "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string as_csv(const Report& r) {
  // The names must keep the order of the fields joined below. Rows are written for questions of
  // every outcome, including those of a subject without answers.
  std::string out = "pair,section,question,subject,area,answer,key,outcome\r\n";
  for (const SubjectReport& s : r.subjects)
    for (const Question& q : s.items)
      out += csv_text(q.pair) + "," + std::to_string(q.section) + "," + std::to_string(q.number) + "," +
             csv_text(s.name) + "," + csv_text(q.area) + "," + csv_text(visible_bytes(q.answer)) + "," +
             csv_text(q.key) + "," + std::string(outcome_word(q.mark)) + "\r\n";
  return out;
}

std::string as_json(const Report& r) {
  using json = nlohmann::ordered_json;
  // An ordered_json writes its keys in the order they are first set, so the order of these
  // statements is the order in the output.
  json doc;
  doc["report"] = visible_text(r.heading);
  if (!r.student.empty()) doc["student"] = visible_text(r.student);
  if (!r.taken.empty()) doc["taken"] = visible_text(r.taken);
  if (r.never_taken) doc["note"] = kNeverTaken;
  doc["pairs"] = json::array();
  for (const PairAnswers& p : r.pairs)
    doc["pairs"].push_back({{"pair", visible_text(p.code)}, {"answered", p.answered()}});
  // Both arrays are created before the loop so that they come out in this order, and as [] rather
  // than null if nothing is added.
  doc["subjects"] = json::array();
  doc["questions"] = json::array();
  for (const SubjectReport& s : r.subjects) {
    json subj = {{"subject", s.name}, {"answered", s.answered}, {"total", s.questions}};
    if (s.answered) {
      subj["right"] = s.tally.right;
      subj["wrong"] = s.tally.wrong;
      subj["omitted"] = s.omitted();
      subj["scaled"] = s.tally.scaled;
    } else {
      // Null tells a missing score from a number; right, wrong and omitted are then absent
      // altogether.
      subj["scaled"] = nullptr;
    }
    subj["areas"] = json::array();
    for (const Area& a : s.areas)
      subj["areas"].push_back({{"area", a.name}, {"priority", a.priority}, {"total", a.total}, {"right", a.right}});
    doc["subjects"].push_back(subj);
    for (const Question& q : s.items) {
      json item = {{"pair", q.pair},       {"section", q.section},
                   {"question", q.number}, {"subject", s.name},
                   {"area", q.area},       {"answer", visible_bytes(q.answer)},
                   {"key", q.key},         {"outcome", outcome_word(q.mark)}};
      if (!q.lead.empty()) item["lead"] = visible_text(q.lead);
      // The first push_back on the absent key creates the array, so a question without choices has
      // no such key; the same goes for explanation.
      for (const std::string& c : q.choices) item["choices"].push_back(visible_text(c));
      for (const std::string& e : q.explanation) item["explanation"].push_back(visible_text(e));
      doc["questions"].push_back(item);
    }
  }
  // Every string is visible text by now, UTF-8 with no control in it; the
  // replacing handler only guards that.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

namespace {

std::string local_minutes(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  // The pattern yields 16 characters for a four-digit year, so the buffer has room to spare.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &local);
  return stamp;
}

}  // namespace

std::string student_name(const fs::path& folder) {
  // Neither a link (it could point at any file the reader may read) nor a
  // pipe or a device (a read could wait for ever) is read.
  const int fd = ::open((folder / kNameFile).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  std::string name;
  if (fd >= 0) {
    struct stat st {};
    // Checks the open descriptor, not the path, so that the file tested is the one read even if
    // the name is replaced in between.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      char buf[kNameBytes];
      ssize_t n;
      // A read interrupted by a signal is tried again. One read of at most kNameBytes is made, and
      // an empty or failed one leaves the name empty.
      do n = ::read(fd, buf, sizeof buf);
      while (n < 0 && errno == EINTR);
      if (n > 0) name.assign(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
  name = name.substr(0, name.find_first_of("\r\n"));
  // The trimmed text serves only for this test; a name that is not blank is returned with its own
  // blanks.
  if (trim(name).empty()) {
    const fs::path whole = fs::absolute(folder).lexically_normal();
    // A path written with a final slash has no filename, so "a/b/" takes it from its parent path
    // "a/b" and gives "b".
    name = whole.has_filename() ? whole.filename().string() : whole.parent_path().filename().string();
  }
  return name;
}

std::string last_saved(const fs::path& folder) {
  std::time_t latest = 0;
  for (const test_two::Pair& p : test_two::kPairs) {
    struct stat st {};
    const std::string file = (folder / answer_file_name(p.code)).string();
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    try {
      // A file without a real answer does not count as saved work, however new it is.
      if (!read_pair(folder, p.code).answered()) continue;
    } catch (const ReportError&) {
      // A damaged file is passed over, so that the other pair can still give its time.
      continue;
    }
    latest = std::max(latest, st.st_mtime);
  }
  // The 0 that latest starts with means no file qualified, which gives an empty string.
  return latest == 0 ? std::string() : local_minutes(latest);
}

bool never_taken(const fs::path& folder) {
  // With the error code the status call does not throw. Any result but a definite "not found"
  // counts as taken, including a link whose target is gone, as symlink_status does not follow it.
  std::error_code ec;
  for (const test_two::Pair& p : test_two::kPairs)
    if (fs::symlink_status(folder / answer_file_name(p.code), ec).type() != fs::file_type::not_found) return false;
  return true;
}

}  // namespace testtwo::report
