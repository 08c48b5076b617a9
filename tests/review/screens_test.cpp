// REVIEW61 and REVIEW62 run headless over answer files made by each test:
// the four screens, their keys, the ways out, the reading of the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "review/analysis.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace {

using Kind = rt::Outcome::Kind;
using testtwo::Subject;
using Records = std::vector<std::string>;

const std::string kEnter = "\r";
const std::string kEsc = "\x1B";
const std::string kUp = rt::key::kUpKey;
// The parentheses matter: with braces the two values would be taken as a list of characters and
// give a string of length two. As written it is 80 copies of one byte, a cell for each column of
// row 23.
const std::string kRule(80, '\xC4');
// This is 47 characters long, which is where the + 46 in expect_frame comes from; kFullLegend has
// 72 and fills columns 4 to 75. A change of wording has to be followed in those colour ranges.
// Each escape is one byte and one screen cell, so size() counts columns.
const std::string kShortLegend = "[\x18] Return to previous screen    [\x11\xC4\xD9] Continue";
const std::string kFullLegend = "[Prt Sc] Print screen    [\x18] Return to previous screen    [\x11\xC4\xD9] Continue";
// Row 25 of every page names the print key that a terminal gives.
const std::string kPrintLegend = "[Ctrl-P] Print screen";
// At 76 characters from column 4 it ends in column 79. On the page of incorrect answers it is laid
// over kPrintLegend, which framed() has already put there, and being longer it covers that text
// completely.
const std::string kWalkAndPrintLegend = "[W]/[S] Walk: missed/passed  [P]/[R] Practise missed/+passed  [Ctrl-P] Print";
// It opens with the exact text of kPrintLegend, so the colour check of columns 4 to 24 in
// expect_frame covers the same words on this page too.
const std::string kSkillsPrintLegend = "[Ctrl-P] Print screen  [P] Practise a skill area";

// What the two programs place differently.
struct Layout {
  const Subject* subject;
  const char* program;
  std::string title;
  int title_col;
  int reminder_col;
  // One row for each line of the reminder: entries 0 to 3 hold the REMEMBER text, 4 to 6 the NOTE.
  // The Reminder test indexes them without a bounds check, so a layout needs all seven.
  std::vector<int> reminder_rows;
  int short_legend_col;
  int quit_col;
  int quit_word_col;  // where "Quit" stands
  // This equals quit_word_col + 25, because the question with its trailing blank is 25 characters
  // long: 22 + 25 = 47 for kMath and 20 + 25 = 45 for kVerbal.
  int n_col;          // the " N " default
  // The cursor is expected to wait one column further on, at 80 for kMath and 78 for kVerbal.
  int quit_end;       // last column the dialog covers
};

const Layout kMath{&testtwo::math(),
                   "REVIEW62",
                   " Your Score Analysis: Math Test Two ",
                   22,
                   22,
                   {4, 6, 8, 10, 13, 15, 17},
                   18,
                   5,
                   22,
                   47,
                   79};
const Layout kVerbal{&testtwo::verbal(),
                     "REVIEW61",
                     " Your Score Analysis: Verbal Test Two ",
                     21,
                     21,
                     {5, 7, 9, 11, 14, 16, 18},
                     16,
                     4,
                     20,
                     45,
                     77};

// Compares addresses, not contents. It relies on testtwo::verbal() returning a reference to the
// same object at each call and on the layout pointing to that object, not to a copy.
bool is_verbal(const Layout& l) { return l.subject == &testtwo::verbal(); }

// ---- Answer files ----

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  // Both ends are included, so range(61, 85) has 25 numbers; from greater than to gives an empty
  // list.
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// Analysis-order answers of a subject: numbers 1.. right get the key letter,
// the numbers in wrong another letter, all the rest fill.
Records answers(const Layout& l, int right, std::vector<int> wrong = {}, std::string fill = "-") {
  const Subject& s = *l.subject;
  Records a(static_cast<std::size_t>(s.questions), fill);
  // Question numbers count from 1 and the vector from 0, hence i - 1. Neither loop checks its
  // numbers, so right and the entries of wrong must lie within 1 to s.questions.
  for (int i = 1; i <= right; ++i) a[static_cast<std::size_t>(i - 1)] = std::string(testtwo::key_letter(s, i));
  // Runs after the right answers, so a number in both sets ends up wrong. The letter is A unless A
  // is the key, in which case it is B; the record therefore can't match the key by accident.
  for (int j : wrong) a[static_cast<std::size_t>(j - 1)] = testtwo::key_letter(s, j) == "A" ? "B" : "A";
  return a;
}

std::string join(const Records& r) {
  std::string out;
  // The last record gets its line end too, so the number of line ends equals the number of
  // records, and no records give an empty file.
  for (const auto& line : r) out += line + "\r\n";
  return out;
}

// from is an index counted from 0, not a question number. The caller must keep from + count within
// the size of a, since the iterators are not checked.
Records slice(const Records& a, int from, int count) { return Records(a.begin() + from, a.begin() + from + count); }
Records repeat(int n, const std::string& r) { return Records(static_cast<std::size_t>(n), r); }

struct Files {
  Records t6a, t6b;
};

// Both answer files, every record other.
Files other_files(const std::string& other = "-") {
  // The lengths come from the question counts of the two test parts, so the files have a record
  // for every question before any subject's answers are laid over them.
  return {repeat(test_two::k6A.question_count(), other), repeat(test_two::k6B.question_count(), other)};
}
// Analysis-order answers a written where Test Two puts the subject's
// sections; the other subject's records are filled with other.
Files subject_files(const test_two::Analysis& subject, const Records& a, const std::string& other) {
  Files f = other_files(other);
  // from is the running position in a, while sec.skip is the number of records ahead of the
  // section in its file. For Math the first 35 answers go to T6A behind 45 records, from becomes
  // 35, and the next 25 go to T6B behind 40. The answers must stand in the order of
  // subject.sections, and a must hold at least the sum of their counts.
  int from = 0;
  for (const test_two::AnalysisSection& sec : subject.sections) {
    Records& file = sec.pair_code == test_two::k6A.code ? f.t6a : f.t6b;
    std::copy(a.begin() + from, a.begin() + from + sec.count, file.begin() + sec.skip);
    from += sec.count;
  }
  return f;
}
// Verbal: section 1 is T6A records 1-45, section 4 T6B records 1-40.
Files verbal_files(const Records& a, const std::string& other = "-") {
  return subject_files(test_two::kVerbal, a, other);
}
// Math: section 2 is T6A records 46-80, section 5 T6B records 41-65.
Files math_files(const Records& a, const std::string& other = "-") { return subject_files(test_two::kMath, a, other); }
Files files_for(const Layout& l, const Records& a, const std::string& other = "-") {
  return is_verbal(l) ? verbal_files(a, other) : math_files(a, other);
}

void write(const testutil::TempDir& dir, const Files& f) {
  testutil::write_file(dir / "T6A", join(f.t6a));
  testutil::write_file(dir / "T6B", join(f.t6b));
}

rt::Outcome run(rt::Headless& h, const Layout& l) {
  // The script of keys has to be in h before this call. If the program is still waiting for a key
  // when the script is used up, the outcome is kIdle; the tests read the final screen and the
  // recorded ones from h afterwards.
  return h.run([&](rt::System& sys) { review::run_analysis(sys, *l.subject); }, l.program);
}

// ---- Expected screens ----

struct Expected {
  // There are 26 rows so that screen rows 1 to 25 can be used as indexes directly; row 0 is not
  // compared. Everything a test doesn't put down is expected to be blank.
  std::vector<std::string> rows = std::vector<std::string>(26, std::string(80, ' '));
  Expected& at(int row, int col, std::string_view text) {
    // Replaces as many characters as it writes, so a row stays 80 long as long as the text ends by
    // column 80; a longer text would lengthen the row and fail the comparison. A later call
    // overwrites an earlier one, which the tests use to change row 25 after framed().
    rows[static_cast<std::size_t>(row)].replace(static_cast<std::size_t>(col - 1), text.size(), text);
    return *this;
  }
  // A number right-aligned so that its last digit stands in column last.
  Expected& number(int row, int last, int v) {
    const std::string digits = std::to_string(v);
    // A score of 260 with last 53 starts in column 53 - 3 + 1 = 51, while a count of 5 with last
    // 34 stands in column 34 itself.
    return at(row, last - static_cast<int>(digits.size()) + 1, digits);
  }
};

void expect_screen(const rt::Screen& s, const Expected& e, const std::string& what) {
  // Whole rows are compared, blanks included, so leftovers of an earlier page fail here as well as
  // missing text. The checks don't stop at the first difference, so one run reports each row that
  // differs.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row_text(r), e.rows[static_cast<std::size_t>(r)]) << what << ", row " << r;
}

std::string trimmed(const rt::Screen& s, int r) {
  std::string row = s.row_text(r);
  // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
  // erased and the result is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

void expect_colour(const rt::Screen& s, int row, int from, int to, int fg, int bg, const std::string& what) {
  // Both columns are included, and blank cells count as well: a gap between words must carry the
  // colours of its text.
  for (int c = from; c <= to; ++c) {
    EXPECT_EQ(s.cell(row, c).fg, fg) << what << ", row " << row << " column " << c;
    EXPECT_EQ(s.cell(row, c).bg, bg) << what << ", row " << row << " column " << c;
  }
}

Expected framed(const Layout& l, bool full_legend = true) {
  Expected e;
  // This is the part the four pages share. Callers add their own text to the result, and two of
  // them put a longer line over row 25.
  e.at(1, l.title_col, l.title).at(23, 1, kRule).at(25, 4, kPrintLegend);
  if (full_legend)
    e.at(24, 4, kFullLegend);
  else
    e.at(24, l.short_legend_col, kShortLegend);
  return e;
}

void expect_frame(const rt::Screen& s, const Layout& l, bool full_legend, const std::string& what) {
  // The title is the one inverted part, 0 on 11; the rule and the legends are 11 on 0. The end of
  // the bar follows from the title's length: 22 + 36 - 1 = 57 for kMath.
  expect_colour(s, 1, l.title_col, l.title_col + static_cast<int>(l.title.size()) - 1, 0, 11, what + ", title bar");
  expect_colour(s, 23, 1, 80, 11, 0, what + ", rule line");
  expect_colour(s, 25, 4, 24, 11, 0, what + ", print key");
  if (full_legend)
    expect_colour(s, 24, 4, 75, 11, 0, what + ", legend");
  else
    expect_colour(s, 24, l.short_legend_col, l.short_legend_col + 46, 11, 0, what + ", legend");
}

enum class Page { kReminder, kSummary, kSkills, kIncorrect, kOneMoment, kOther };

Page page_of(const rt::Screen& s) {
  // Each page is told by text that the others don't have at that place. None of it is on row 24 or
  // 25, so a page is still recognised with the quit dialog open or a print message showing.
  if (s.text_at(12, 21, 26) == "One moment, please ... ...") return Page::kOneMoment;
  if (s.text_at(2, 20, 11) == "SKILL AREAS") return Page::kSkills;
  if (s.text_at(3, 25, 30) == "QUESTIONS ANSWERED INCORRECTLY") return Page::kIncorrect;
  if (s.text_at(5, 22, 5) == "TOTAL") return Page::kSummary;
  for (int r = 4; r <= 5; ++r)
    if (s.row_text(r).find("REMEMBER: ") != std::string::npos) return Page::kReminder;
  // Nothing known was found. Returning kOther instead of failing lets the calling check report it
  // with its own message.
  return Page::kOther;
}

const char* page_name(Page p) {
  switch (p) {
    case Page::kReminder:
      return "reminder";
    case Page::kSummary:
      return "summary";
    case Page::kSkills:
      return "skill areas";
    case Page::kIncorrect:
      return "incorrect answers";
    case Page::kOneMoment:
      return "one moment";
    case Page::kOther:
      return "other";
  }
  return "?";
}

bool only_error_tones(const rt::Headless& h, std::size_t n) {
  // The count must match exactly, so a missing tone fails as well as an extra one; with n = 0 the
  // function asks for silence. The 0.2 is compared without a tolerance.
  if (h.sounds().size() != n) return false;
  for (const auto& s : h.sounds())
    if (s.beep || s.hz != 100 || s.ticks != 0.2) return false;
  return true;
}

// ---- Reminder and summary ----

TEST(Reminder, TextsRowsAndColoursOfBothPrograms) {
  for (const Layout* l : {&kMath, &kVerbal}) {
    testutil::TempDir dir;
    write(dir, files_for(*l, answers(*l, 0)));
    rt::Headless h(dir.path());
    // No key is scripted, so the program stops at its first wait and the final screen is the
    // reminder as first drawn.
    EXPECT_EQ(run(h, *l).kind, Kind::kIdle);
    const auto& row = l->reminder_rows;
    const int c = l->reminder_col;
    Expected e = framed(*l, false);
    e.at(row[0], c, "REMEMBER: Record your weak areas in the")
        .at(row[1], c, "User's Manual skill charts.  Start your")
        .at(row[2], c, "skill building with the skill area labeled")
        .at(row[3], c, "priority 1.")
        .at(row[4], c, "NOTE: If you skipped any questions the")
        .at(row[5], c, "total right and wrong will be less than")
        .at(row[6], c, "the number of questions.");
    const rt::Screen& s = h.screen();
    expect_screen(s, e, l->program);
    expect_frame(s, *l, false, l->program);
    // The colour changes inside the line: "REMEMBER: " takes 10 cells, c to c + 9, and the
    // remaining 29 run to c + 38. The NOTE line splits in the same way after 6 cells, with 32 more
    // up to c + 37.
    expect_colour(s, row[0], c, c + 9, 11, 0, "REMEMBER");
    expect_colour(s, row[0], c + 10, c + 38, 6, 0, "REMEMBER text");
    expect_colour(s, row[4], c, c + 5, 11, 0, "NOTE");
    expect_colour(s, row[4], c + 6, c + 37, 6, 0, "NOTE text");
    expect_colour(s, row[6], c, c + 23, 6, 0, "last line");
    EXPECT_TRUE(h.sounds().empty());
  }
}

TEST(Summary, RowEightRightAlignsTheCounts) {
  struct Case {
    const Layout* l;
    const char* what;
    Records answers;
    int right, wrong, score;
  };
  // These follow directly on the 60 right answers of the verbal case, so right and wrong together
  // account for all 85 questions and nothing is left unanswered.
  const std::vector<int> first25 = range(61, 85);
  // The counts have one digit in some cases and two in others, so a number aligned by its first
  // digit would be caught. The case filled with P shows that passed questions add nothing to
  // WRONG: 5 right, 55 passed, 0 wrong.
  const std::vector<Case> cases = {
      {&kMath, "math, nothing answered", answers(kMath, 0), 0, 0, 260},
      {&kMath, "math, 30 right, 10 wrong", answers(kMath, 30, {51, 52, 53, 54, 55, 56, 57, 58, 59, 60}), 30, 10, 530},
      {&kMath, "math, 5 right, all else passed", answers(kMath, 5, {}, "P"), 5, 0, 310},
      {&kVerbal, "verbal, all right", answers(kVerbal, 85), 85, 0, 800},
      {&kVerbal, "verbal, 60 right, 25 wrong: the exact 580", answers(kVerbal, 60, first25), 60, 25, 580},
      {&kVerbal, "verbal, all wrong", answers(kVerbal, 0, range(1, 85)), 0, 85, 200},
  };
  for (const auto& c : cases) {
    testutil::TempDir dir;
    write(dir, files_for(*c.l, c.answers));
    rt::Headless h(dir.path());
    h.key(kEnter);
    EXPECT_EQ(run(h, *c.l).kind, Kind::kIdle) << c.what;
    Expected e = framed(*c.l);
    // TOTAL is the subject's number of questions, not right plus wrong, and so stays at 85 or 60
    // even when nothing is answered. The numbers end in fixed columns: a RIGHT of 30 fills columns
    // 33 and 34, a 5 column 34 alone.
    e.at(5, 22, "TOTAL    RIGHT    WRONG    SAT SCORE")
        .number(8, 25, is_verbal(*c.l) ? 85 : 60)
        .number(8, 34, c.right)
        .number(8, 43, c.wrong)
        .number(8, 53, c.score);
    expect_screen(h.screen(), e, c.what);
    expect_frame(h.screen(), *c.l, true, c.what);
    expect_colour(h.screen(), 8, 22, 57, 6, 0, c.what);
    expect_colour(h.screen(), 5, 22, 57, 6, 0, c.what);
  }
}

// ---- Skill areas ----

const std::vector<std::string> kMathNames = {
    "1. Basic Operations",    "2. Algebraic Operations", "3. Using Algebra",       "4. Fractions",
    "5. Decimals & Percents", "6. Verbal Problems",      "7. Ratio & Proportion",  "8. Geometry",
    "9. Coordinate Geometry", "10.Inequalities",         "11.Data Interpretation", "12.Roots and Radicals"};
const std::vector<std::string> kVerbalNames = {"1. Function",
                                               "2. Opposites",
                                               "3. Synonyms",
                                               "4. Defining Traits",
                                               "5. Classification",
                                               "6. Part to Whole",
                                               "7. Degree of Intensity",
                                               "8. Single-Blank",
                                               "9. Double-Blank",
                                               "10.Antonyms",
                                               "11.Main Idea",
                                               "12.Specific Detail",
                                               "13.Drawing Inferences",
                                               "14.Word from Context",
                                               "15.Attitude/Tone",
                                               "16.Literary Technique"};
// The totals add up to 60, the number of math questions, and those of kVerbalTotals to 85. An area
// may have no question at all, yet it still gets a row and a priority.
const std::vector<int> kMathTotals = {7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 2};
const std::vector<int> kVerbalTotals = {11, 0, 3, 4, 1, 0, 1, 9, 6, 25, 5, 8, 8, 2, 2, 0};
// Entry k is the priority of area k + 1 when nothing is answered: larger totals come first and
// equal ones keep the order of the areas. Area 2 with 20 questions is 1, area 6 with 11 is 2, area
// 8 with 9 is 3; areas 5, 11 and 12 with 2 each get 7, 8 and 9, and the areas without questions
// come last.
const std::vector<int> kMathUnanswered = {4, 1, 6, 5, 7, 2, 10, 3, 11, 12, 8, 9};
const std::vector<int> kVerbalUnanswered = {2, 14, 9, 8, 12, 15, 13, 3, 6, 1, 7, 4, 5, 10, 11, 16};
// Serves the case where every answer is right: no area has anything missed, so the priorities are
// expected simply to follow the area order.
std::vector<int> in_order(int n) {
  std::vector<int> v;
  for (int k = 1; k <= n; ++k) v.push_back(k);
  return v;
}

TEST(SkillAreas, RowsHeadingsAndPrioritiesOfBothPrograms) {
  struct Case {
    const Layout* l;
    const char* what;
    Records answers;
    bool all_right;
    std::vector<int> priorities;
  };
  const std::vector<Case> cases = {
      {&kMath, "math, nothing answered", answers(kMath, 0), false, kMathUnanswered},
      {&kMath, "math, all right", answers(kMath, 60), true, in_order(12)},
      {&kVerbal, "verbal, nothing answered", answers(kVerbal, 0), false, kVerbalUnanswered},
      {&kVerbal, "verbal, all right", answers(kVerbal, 85), true, in_order(16)},
  };
  for (const auto& c : cases) {
    testutil::TempDir dir;
    write(dir, files_for(*c.l, c.answers));
    rt::Headless h(dir.path());
    h.key(kEnter).key(kEnter);
    EXPECT_EQ(run(h, *c.l).kind, Kind::kIdle) << c.what;
    const bool verbal = is_verbal(*c.l);
    const auto& names = verbal ? kVerbalNames : kMathNames;
    const auto& totals = verbal ? kVerbalTotals : kMathTotals;
    // Heading rows: the row and its text, a rule of "-" to column 59.
    const std::map<int, std::string> headings = verbal ? std::map<int, std::string>{{3, "Analogies"},
                                                                                    {11, "Sentence Completion"},
                                                                                    {14, "Vocabulary"},
                                                                                    {16, "Reading Comprehension"}}
                                                       : std::map<int, std::string>{{3, ""}};
    Expected e = framed(*c.l);
    e.at(25, 4, kSkillsPrintLegend);
    e.at(2, 20, "SKILL AREAS         PRIORITY TOTAL RIGHT");
    // The rule fills up to 40 characters, columns 20 to 59: "Analogies" is followed by 31 dashes,
    // and math's empty heading becomes 40 of them.
    for (const auto& [row, text] : headings) e.at(row, 20, text + std::string(40 - text.size(), '-'));
    // Starts on the first heading's row and moves down before each area, stepping over rows taken
    // by a heading. For verbal, areas 1 to 7 land on rows 4 to 10, 8 and 9 on 12 and 13, 10 on 15,
    // and 11 to 16 on 17 to 22, right above the rule on row 23.
    int row = 3;
    for (std::size_t k = 0; k < names.size(); ++k) {
      ++row;
      while (headings.count(row)) ++row;
      // The total and the right count are aligned by their last digit, under the ends of their
      // headings. The priority is aligned by its first digit in column 47, so a 10 takes columns
      // 47 and 48.
      e.at(row, 20, names[k])
          .number(row, 53, totals[k])
          .number(row, 59, c.all_right ? totals[k] : 0)
          .at(row, 47, std::to_string(c.priorities[k]));
      expect_colour(h.screen(), row, 20, 59, 6, 0, std::string(c.what) + ", area row");
    }
    EXPECT_EQ(row, verbal ? 22 : 15) << c.what << ": the last area row";
    for (const auto& [hrow, text] : headings)
      expect_colour(h.screen(), hrow, 20, 59, 11, 0, std::string(c.what) + ", heading");
    expect_screen(h.screen(), e, c.what);
    expect_frame(h.screen(), *c.l, true, c.what);
  }
}

// ---- Questions answered incorrectly ----

// The expected screen: each label row with its section's rows of numbers,
// nine a row with their last digits in columns 24, 28, ... 56.
struct IncorrectCase {
  const Layout* l;
  const char* what;
  // These count through both sections, while number_rows holds the numbers as printed, which start
  // again at 1 in each section. Math 38 is question 38 - 35 = 3 of section 5, and verbal 85 is
  // question 85 - 45 = 40 of section 4.
  std::vector<int> wrong;  // analysis numbers
  // The label stands two rows below the last row of numbers, and a section without numbers takes
  // the space of one row. None or one row gives 8, two rows give 9, and the five rows of verbal
  // section 1 give 12.
  int second_label_row;
  std::map<int, std::vector<int>> number_rows;
  // Follows the same spacing from the second label: one row of numbers or none puts it three rows
  // below, as in 8 + 3 = 11, and five rows seven below, 12 + 7 = 19.
  int closing_row;
};

TEST(IncorrectAnswers, NineToARowSectionBySection) {
  // The lists of exactly nine and of ten test the break between rows: nine must not open an empty
  // second row, and the tenth number must move to row 7 and push everything below down by one.
  const std::vector<IncorrectCase> cases = {
      {&kMath, "math, only section 5 question 3", {38}, 8, {{9, {3}}}, 11},
      {&kMath,
       "math, all of section 2",
       range(1, 35),
       11,
       {{6, range(1, 9)}, {7, range(10, 18)}, {8, range(19, 27)}, {9, range(28, 35)}},
       14},
      {&kMath, "math, the last of each section", {35, 60}, 8, {{6, {35}}, {9, {25}}}, 11},
      {&kVerbal,
       "verbal, all 85",
       range(1, 85),
       12,
       {{6, range(1, 9)},
        {7, range(10, 18)},
        {8, range(19, 27)},
        {9, range(28, 36)},
        {10, range(37, 45)},
        {13, range(1, 9)},
        {14, range(10, 18)},
        {15, range(19, 27)},
        {16, range(28, 36)},
        {17, range(37, 40)}},
       19},
      {&kVerbal, "verbal, exactly nine in section 1", range(1, 9), 8, {{6, range(1, 9)}}, 11},
      {&kVerbal, "verbal, ten in section 1", range(1, 10), 9, {{6, range(1, 9)}, {7, {10}}}, 12},
      {&kVerbal, "verbal, section 4 question 40 alone", {85}, 8, {{9, {40}}}, 11},
      {&kVerbal, "verbal, section 4 question 4 alone", {49}, 8, {{9, {4}}}, 11},
  };
  for (const auto& c : cases) {
    testutil::TempDir dir;
    write(dir, files_for(*c.l, answers(*c.l, 0, c.wrong)));
    rt::Headless h(dir.path());
    // The third Enter reaches this page because each case has at least one wrong answer; without
    // one the program would leave from the skill areas.
    h.key(kEnter).key(kEnter).key(kEnter);
    EXPECT_EQ(run(h, *c.l).kind, Kind::kIdle) << c.what;
    const bool verbal = is_verbal(*c.l);
    Expected e = framed(*c.l);
    e.at(3, 25, "QUESTIONS ANSWERED INCORRECTLY")
        .at(5, 34, verbal ? "SECTION 1" : "SECTION 2")
        .at(c.second_label_row, 34, verbal ? "SECTION 4" : "SECTION 5")
        .at(c.closing_row, 23, "Print out this screen and use the")
        .at(c.closing_row + 1, 23, "Learning Mode for further practice.")
        .at(25, 4, kWalkAndPrintLegend);
    for (const auto& [row, numbers] : c.number_rows) {
      // Nine numbers take last digits from column 24 to 24 + 4 * 8 = 56, which is why the coloured
      // band of 22 to 57 holds a full row.
      for (std::size_t m = 0; m < numbers.size(); ++m) e.number(row, 24 + 4 * static_cast<int>(m), numbers[m]);
      expect_colour(h.screen(), row, 22, 57, 6, 0, std::string(c.what) + ", numbers");
    }
    expect_screen(h.screen(), e, c.what);
    expect_frame(h.screen(), *c.l, true, c.what);
    expect_colour(h.screen(), 3, 25, 54, 6, 0, c.what);
    expect_colour(h.screen(), 5, 34, 42, 11, 0, std::string(c.what) + ", first label");
    expect_colour(h.screen(), c.second_label_row, 34, 42, 11, 0, std::string(c.what) + ", second label");
    expect_colour(h.screen(), c.closing_row, 23, 55, 11, 0, std::string(c.what) + ", closing line");
    expect_colour(h.screen(), c.closing_row + 1, 23, 57, 11, 0, std::string(c.what) + ", closing line");
    expect_colour(h.screen(), 25, 4, 79, 11, 0, std::string(c.what) + ", walk and print keys");
  }
}

// ---- Keys ----

// Keys that reach each page with some question answered incorrectly.
const std::map<Page, std::vector<std::string>> kReach = {
    {Page::kReminder, {}},
    {Page::kSummary, {kEnter}},
    {Page::kSkills, {kEnter, kEnter}},
    {Page::kIncorrect, {kEnter, kEnter, kEnter}},
};
// These are the pages that wait for a key. Each needs an entry in kReach, as the tests look it up
// with at(), which throws for a page that is not there.
const Page kPages[] = {Page::kReminder, Page::kSummary, Page::kSkills, Page::kIncorrect};

// A session of one program: answers with question 2 wrong, a script of keys.
struct Session {
  // Held by reference, so the layout must outlive the session; kMath and kVerbal last for the
  // whole run.
  const Layout& l;
  // Must stay declared ahead of h: members are built in order of declaration, and h takes its path
  // from dir. They are destroyed in reverse, so the directory also outlasts h.
  testutil::TempDir dir;
  rt::Headless h;
  explicit Session(const Layout& layout, const Records& a) : l(layout), h(dir.path()) { write(dir, files_for(l, a)); }
  // Question 1 right and 2 wrong is the smallest set used here that makes the page of incorrect
  // answers reachable.
  explicit Session(const Layout& layout) : Session(layout, answers(layout, 1, {2})) {}
  Session& keys(const std::vector<std::string>& ks) {
    // Appends to the script, so chained calls play one after the other: first the way to a page,
    // then the keys under test.
    for (const auto& k : ks) h.key(k);
    return *this;
  }
  // The :: is needed, since a plain run would find this member and not the function that takes h
  // and l.
  rt::Outcome run() { return ::run(h, l); }
};

TEST(Keys, EnterGoesForwardAndTheUpArrowBack) {
  struct Case {
    std::vector<std::string> keys;
    Page page;                 // where the program waits, or kOneMoment
    // Empty means that no program is started and the session is left waiting. The test below takes
    // the expected outcome kind from that.
    const char* started = "";  // the program it started
  };
  // The up arrow on the reminder and Enter on the last page both leave for REVIEW6. The longest
  // script goes two pages back and two forward again, to show that going back does not spoil the
  // way forward.
  const std::vector<Case> cases = {
      {{kUp}, Page::kOneMoment, "REVIEW6"},
      {{kEnter}, Page::kSummary},
      {{kEnter, kUp}, Page::kReminder},
      {{kEnter, kUp, kEnter}, Page::kSummary},
      {{kEnter, kEnter}, Page::kSkills},
      {{kEnter, kEnter, kUp}, Page::kSummary},
      {{kEnter, kEnter, kEnter}, Page::kIncorrect},
      {{kEnter, kEnter, kEnter, kUp}, Page::kSkills},
      {{kEnter, kEnter, kEnter, kUp, kUp, kEnter, kEnter}, Page::kIncorrect},
      {{kEnter, kEnter, kEnter, kEnter}, Page::kOneMoment, "REVIEW6"},
  };
  for (const Layout* l : {&kMath, &kVerbal}) {
    for (const auto& c : cases) {
      Session s(*l);
      const rt::Outcome out = s.keys(c.keys).run();
      const std::string what = std::string(l->program) + " after " + std::to_string(c.keys.size()) + " keys";
      // One side is made a std::string so that the names are compared by content and not by
      // pointer, and a failure prints the page's name instead of an enum value.
      EXPECT_EQ(page_name(page_of(s.h.screen())), std::string(page_name(c.page))) << what;
      EXPECT_EQ(out.kind, *c.started ? Kind::kStarted : Kind::kIdle) << what;
      EXPECT_EQ(out.started, c.started) << what;
      EXPECT_TRUE(s.h.sounds().empty()) << what;
      if (*c.started) {
        // Starts from a blank screen, not from framed(): the title, the rule and the legends must
        // be gone when the message is shown.
        Expected e;
        e.at(12, 21, "One moment, please ... ...");
        expect_screen(s.h.screen(), e, what);
      }
    }
  }
}

TEST(Keys, WithNothingAnsweredIncorrectlyEnterOnTheSkillAreasLeaves) {
  for (const Layout* l : {&kMath, &kVerbal}) {
    // Right, passed and unanswered: nothing of the wrong class.
    Records a = answers(*l, 10, {}, "P");
    // Index 20 is question 21, one of those filled with P. The set now has ten right, one
    // unanswered and the rest passed.
    a[20] = "-";
    Session s(*l, a);
    const rt::Outcome out = s.keys({kEnter, kEnter, kEnter}).run();
    EXPECT_EQ(out.kind, Kind::kStarted) << l->program;
    EXPECT_EQ(out.started, "REVIEW6") << l->program;
    EXPECT_EQ(page_of(s.h.screen()), Page::kOneMoment) << l->program;
    // The final screen alone wouldn't show that the page of incorrect answers was skipped, so the
    // screen recorded at each key is looked at too.
    for (const auto& screen : s.h.screens_at_keys()) EXPECT_NE(page_of(screen), Page::kIncorrect) << l->program;
  }
}

TEST(Keys, HAndOtherKeysGiveOnlyTheErrorTone) {
  // W, S, P and R are not in the list, because the row 25 legends give them a meaning on some
  // pages. The arrows and F1 check that extended keys without a use are refused like letters.
  const std::vector<std::string> meaningless = {
      "H", "h", "X", "1", " ", "\t", rt::key::kLeftKey, rt::key::kDownKey, rt::key::extended(rt::key::kF1)};
  for (const Layout* l : {&kMath, &kVerbal}) {
    for (Page p : kPages) {
      Session s(*l);
      s.keys(kReach.at(p)).keys(meaningless);
      const std::string what = std::string(l->program) + " on the " + page_name(p);
      EXPECT_EQ(s.run().kind, Kind::kIdle) << what;
      EXPECT_TRUE(only_error_tones(s.h, meaningless.size())) << what;
      // Nothing changed: the screen at the first of them is the final one.
      const auto& at_keys = s.h.screens_at_keys();
      // One screen is recorded as each key is taken, before the key acts. The size is asserted
      // because the index used below, the number of keys that led to the page, would otherwise run
      // past the end.
      ASSERT_EQ(at_keys.size(), kReach.at(p).size() + meaningless.size()) << what;
      EXPECT_EQ(page_of(s.h.screen()), p) << what;
      EXPECT_EQ(s.h.screen().dump(), at_keys[kReach.at(p).size()].dump()) << what;
    }
  }
}

TEST(Keys, HDoesNotReadAsTheUpArrow) {
  for (const Layout* l : {&kMath, &kVerbal}) {
    Session s(*l);
    // The up arrow's scan code on the PC is 72, the same number as the letter H. Were the two
    // mixed up, the first key would leave the reminder for REVIEW6 and the outcome would be
    // kStarted.
    const rt::Outcome out = s.keys({"H", kEnter, "h", kUp}).run();
    // H on the reminder is refused, Enter shows the summary, h is refused,
    // and the up arrow restarts.
    EXPECT_EQ(out.kind, Kind::kIdle) << l->program;
    EXPECT_EQ(page_of(s.h.screen()), Page::kReminder) << l->program;
    // Index 3 is the screen at the fourth key, the up arrow, and so shows the page after "h" was
    // refused.
    EXPECT_EQ(page_of(s.h.screens_at_keys()[3]), Page::kSummary) << l->program;
    EXPECT_TRUE(only_error_tones(s.h, 2)) << l->program;
  }
}

TEST(QuitDialog, LayoutOfBothPrograms) {
  for (const Layout* l : {&kMath, &kVerbal}) {
    for (Page p : kPages) {
      Session s(*l);
      s.keys(kReach.at(p)).keys({kEsc});
      const std::string what = std::string(l->program) + " on the " + page_name(p);
      EXPECT_EQ(s.run().kind, Kind::kIdle) << what;
      const rt::Screen& sc = s.h.screen();
      // Over the legend: blanks from column 1 to the dialog's end.
      std::string row = s.h.screens_at_keys().back().row_text(24);
      // Left of it too: nothing of the legend is left there.
      row.replace(0, static_cast<std::size_t>(l->quit_end), std::string(static_cast<std::size_t>(l->quit_end), ' '));
      // The text is 25 characters with its trailing blank and ends just before n_col. Each replace
      // puts in as many characters as it takes out, so the row stays 80 columns wide.
      row.replace(static_cast<std::size_t>(l->quit_word_col - 1), 25, "Quit to main menu [Y/N]? ");
      row.replace(static_cast<std::size_t>(l->n_col - 1), 3, " N ");
      EXPECT_EQ(sc.row_text(24), row) << what;
      expect_colour(sc, 24, l->quit_col, l->n_col - 1, 11, 0, what);
      // The default answer is shown inverted, 0 on 11, over three cells: the N and a blank on
      // either side.
      expect_colour(sc, 24, l->n_col, l->n_col + 2, 0, 11, what);
      expect_colour(sc, 24, l->n_col + 3, l->quit_end, 6, 0, what);
      EXPECT_EQ(sc.cursor_row(), 24) << what;
      EXPECT_EQ(sc.cursor_col(), l->quit_end + 1) << what;
      // The rest of the screen is the page's.
      EXPECT_EQ(page_of(sc), p) << what;
      for (int r = 1; r <= 23; ++r) EXPECT_EQ(sc.row_text(r), s.h.screens_at_keys().back().row_text(r)) << what;
    }
  }
}

TEST(QuitDialog, YesLeavesToTheMainMenuFromEveryPage) {
  for (const Layout* l : {&kMath, &kVerbal}) {
    for (Page p : kPages) {
      for (const std::string yes : {"Y", "y"}) {
        Session s(*l);
        const rt::Outcome out = s.keys(kReach.at(p)).keys({kEsc, yes}).run();
        const std::string what = std::string(l->program) + " on the " + page_name(p) + " with " + yes;
        EXPECT_EQ(out.kind, Kind::kStarted) << what;
        // Quitting starts a different program from the ordinary ways out, which go to REVIEW6.
        EXPECT_EQ(out.started, "HUB6") << what;
        EXPECT_EQ(page_of(s.h.screen()), Page::kOneMoment) << what;
        EXPECT_TRUE(s.h.sounds().empty()) << what;
      }
    }
  }
}

TEST(QuitDialog, NoRedrawsTheLegendAndWaitsOnTheSamePage) {
  // Enter counts as no, since N is the default. In the last script the first three keys are
  // refused and the dialog stays open until N, so no.size() - 1 gives 3 tones there and none for
  // the single keys.
  const std::vector<std::vector<std::string>> answers_no = {{"N"}, {"n"}, {kEnter}, {"X", "H", kUp, "N"}};
  for (const Layout* l : {&kMath, &kVerbal}) {
    for (Page p : kPages) {
      for (const auto& no : answers_no) {
        Session s(*l);
        s.keys(kReach.at(p)).keys({kEsc}).keys(no);
        const std::string what = std::string(l->program) + " on the " + page_name(p) + ", " +
                                 std::to_string(no.size()) + " keys in the dialog";
        EXPECT_EQ(s.run().kind, Kind::kIdle) << what;
        // The keys that mean nothing in the dialog give the error tone.
        EXPECT_TRUE(only_error_tones(s.h, no.size() - 1)) << what;
        // The screen recorded when Esc was taken, which is the page as it stood just before the
        // dialog covered its legend.
        const rt::Screen& before = s.h.screens_at_keys()[kReach.at(p).size()];
        const rt::Screen& after = s.h.screen();
        EXPECT_EQ(page_of(after), p) << what;
        for (int r = 1; r <= 23; ++r) EXPECT_EQ(after.row_text(r), before.row_text(r)) << what << ", row " << r;
        EXPECT_EQ(after.row_text(24), before.row_text(24)) << what << ", the legend";
      }
      // Still waiting on that page: the keys go on working.
      Session s(*l);
      // Opens the dialog a second time after a no; reaching HUB6 shows that the page still reads
      // keys and that the first dialog left nothing behind.
      const rt::Outcome out = s.keys(kReach.at(p)).keys({kEsc, "N", kEsc, "Y"}).run();
      EXPECT_EQ(out.started, "HUB6") << l->program << " on the " << page_name(p);
    }
  }
}

// Every page names Ctrl-P on row 25 (the list after its walk keys); a print
// puts its message there, which stays while the page waits, and the name
// comes back with the page. Rows 1-24 are the page's as before.
TEST(PrintKey, NamedOnRowTwentyFiveOfEveryPage) {
  for (const Layout* l : {&kMath, &kVerbal}) {
    for (Page p : kPages) {
      const std::string what = std::string(l->program) + " on the " + page_name(p);
      const std::string name = p == Page::kIncorrect ? kWalkAndPrintLegend
                               : p == Page::kSkills  ? kSkillsPrintLegend
                                                     : kPrintLegend;
      Session s(*l);
      // Ctrl-P, a refused key, the up arrow and Enter: the page again.
      s.keys(kReach.at(p)).keys({"\x10", "X", kUp, kEnter});
      s.run();
      const auto& at = s.h.screens_at_keys();
      const std::size_t i = kReach.at(p).size();
      ASSERT_GE(at.size(), i + 2) << what;
      EXPECT_EQ(trimmed(at[i], 25), "   " + name) << what;
      expect_colour(at[i], 25, 4, 3 + static_cast<int>(name.size()), 11, 0, what);
      // Only this fixed beginning is compared, and the rest of the message is left open.
      const std::string saved = "   [Ctrl-P] Screen saved to SCREEN-";
      EXPECT_EQ(at[i + 1].row_text(25).substr(0, saved.size()), saved) << what;
      EXPECT_EQ(at[i + 2].row_text(25).substr(0, saved.size()), saved) << what << ": kept after a refused key";
      for (int r = 1; r <= 24; ++r) EXPECT_EQ(at[i + 2].row_text(r), at[i].row_text(r)) << what << ", row " << r;
      // The reminder is left out because the up arrow leaves the program there, so the page isn't
      // drawn again. On the others the arrow goes back one page and Enter returns to the page
      // under test.
      if (p != Page::kReminder) {
        EXPECT_EQ(page_of(s.h.screen()), p) << what;
        EXPECT_EQ(trimmed(s.h.screen(), 25), "   " + name) << what << ": drawn again with the page";
      }
    }
  }
}

// ---- Reading the answer files ----

// Serves a FIFO standing in for an answer file: each reader that opens it
// gets the next of the contents (the last one again once they run out), so
// a test can tell how often, and when, the program read the file.
// The answers are read when the summary is first drawn, and again only
// after a restart: the test rewrites T6A while the program runs, and the
// summary shows which content it read.
TEST(Reading, AnswersAreReadOnceAndAgainAfterARestart) {
  testutil::TempDir dir;
  // T6B holds nothing but "-", so the RIGHT count comes from T6A alone: 10 at first, 20 once the
  // file is rewritten.
  testutil::write_file(dir / "T6B", join(other_files().t6b));
  // Section 1 of T6A: first 10 right, then 20 right.
  const std::string ten = join(verbal_files(answers(kVerbal, 10)).t6a);
  const std::string twenty = join(verbal_files(answers(kVerbal, 20)).t6a);
  testutil::write_file(dir / "T6A", ten);
  rt::Headless h(dir.path());
  std::vector<std::string> right_shown;  // RIGHT of each summary drawn
  int reminders = 0;
  bool done = false;  // asked again and again once it answers nothing
  // Picks each key from the page on screen instead of from a fixed script, because the file has to
  // be rewritten at a known moment. The path is reminder, summary, skill areas, summary, reminder,
  // summary; the last one ends the run.
  h.respond([&](const rt::Screen& s) -> std::string {
    if (done) return "";
    switch (page_of(s)) {
      case Page::kReminder:
        ++reminders;
        return kEnter;
      case Page::kSummary:
        // Columns 33 and 34 hold a two-digit count whole, which is why the test uses 10 and 20.
        right_shown.push_back(s.text_at(8, 33, 2));
        if (right_shown.size() == 1) {
          // The summary is already drawn, so the first answers have been read. If the program read
          // the file again on the way back from the skill areas, the second entry would be 20.
          testutil::write_file(dir / "T6A", twenty);
          return kEnter;  // on to the skill areas
        }
        if (right_shown.size() == 2) return kUp;  // the second: restart
        // Without this flag a further call on the same summary would add another entry to
        // right_shown and break the comparison at the end.
        done = true;
        return "";
      case Page::kSkills:
        return kUp;  // back to the summary
      default:
        return "";
    }
  });
  EXPECT_EQ(run(h, kVerbal).kind, Kind::kIdle);
  EXPECT_EQ(reminders, 2) << "the restart shows the reminder";
  EXPECT_EQ(right_shown, (std::vector<std::string>{"10", "10", "20"}))
      << "back from the skill areas the answers are not read again; after the restart they are";
}

// One record of the answer files wrong, the rest "-": where it shows.
TEST(Reading, EachRecordFeedsItsSectionAndQuestion) {
  struct Case {
    const Layout* l;
    const char* file;
    int line;
    const char* label;  // "" when the record is not the program's
    int number;
  };
  // The records are the first and last of each section, and those just across the border to the
  // other subject. An offset wrong by one would shift a number or make a foreign record count.
  const std::vector<Case> cases = {
      {&kMath, "T6A", 46, "SECTION 2", 1},  {&kMath, "T6A", 80, "SECTION 2", 35},
      {&kMath, "T6B", 41, "SECTION 5", 1},  {&kMath, "T6B", 65, "SECTION 5", 25},
      {&kMath, "T6A", 45, "", 0},           {&kMath, "T6B", 40, "", 0},
      {&kVerbal, "T6A", 1, "SECTION 1", 1}, {&kVerbal, "T6A", 45, "SECTION 1", 45},
      {&kVerbal, "T6B", 1, "SECTION 4", 1}, {&kVerbal, "T6B", 40, "SECTION 4", 40},
      {&kVerbal, "T6A", 46, "", 0},         {&kVerbal, "T6B", 41, "", 0},
  };
  for (const auto& c : cases) {
    testutil::TempDir dir;
    Files f = other_files();
    // "Z" is no key letter, so wrong wherever it is scored.
    (std::string(c.file) == "T6A" ? f.t6a : f.t6b)[static_cast<std::size_t>(c.line - 1)] = "Z";
    write(dir, f);
    rt::Headless h(dir.path());
    h.key(kEnter).key(kEnter).key(kEnter);
    const rt::Outcome out = run(h, *c.l);
    const std::string what = std::string(c.l->program) + ", " + c.file + " line " + std::to_string(c.line);
    // With the single odd record outside the program's sections nothing is wrong, so the third
    // Enter leaves from the skill areas and there is no list to look at.
    if (!*c.label) {
      EXPECT_EQ(out.started, "REVIEW6") << what;
      continue;
    }
    ASSERT_EQ(page_of(h.screen()), Page::kIncorrect) << what;
    const bool second = std::string(c.label) == (is_verbal(*c.l) ? "SECTION 4" : "SECTION 5");
    // A single wrong number takes one row at most, so the second label is at row 8 whichever
    // section holds it, and the number stands directly below its label.
    const int label_row = second ? 8 : 5;
    EXPECT_EQ(h.screen().text_at(label_row, 34, 9), c.label) << what;
    const std::string digits = std::to_string(c.number);
    // The number ends in column 24, the first of the nine places: 35 starts at 25 - 2 = 23, a
    // single digit at 24.
    EXPECT_EQ(h.screen().text_at(label_row + 1, 25 - static_cast<int>(digits.size()), static_cast<int>(digits.size())),
              digits)
        << what;
  }
}

// Every record of the other subject changed: the program's screens stay the
// same; and REVIEW61 does without them altogether.
TEST(Reading, TheOtherSubjectsRecordsChangeNothing) {
  for (const Layout* l : {&kMath, &kVerbal}) {
    const Records a = answers(*l, 12, {13, 14, 40});
    std::vector<std::vector<std::string>> pages;
    // Unanswered, a valid letter, a letter that is no key and the passed mark: one record of each
    // kind the scoring could take notice of if it read too far.
    for (const std::string other : {"-", "A", "Z", "P"}) {
      testutil::TempDir dir;
      write(dir, files_for(*l, a, other));
      rt::Headless h(dir.path());
      h.key(kEnter).key(kEnter).key(kEnter);
      EXPECT_EQ(run(h, *l).kind, Kind::kIdle) << l->program << ", other records " << other;
      std::vector<std::string> dumps;
      // The screens on the way are kept along with the final one, so a difference on the reminder,
      // the summary or the skill areas is found as well.
      for (const auto& sc : h.screens_at_keys()) dumps.push_back(sc.dump());
      dumps.push_back(h.screen().dump());
      pages.push_back(dumps);
    }
    for (const auto& p : pages) EXPECT_EQ(p, pages.front()) << l->program;
  }
  // Files cut after the verbal records: enough for REVIEW61, short for REVIEW62.
  testutil::TempDir dir;
  const Records a = answers(kVerbal, 30, {31, 50});
  // The verbal answers are cut where the first section ends: 45 records go to T6A and the
  // following 40 to T6B, which is the whole of the 85.
  const int first = test_two::k6A.first_section_last();
  testutil::write_file(dir / "T6A", join(slice(a, 0, first)));
  testutil::write_file(dir / "T6B", join(slice(a, first, test_two::k6B.first_section_last())));
  rt::Headless h(dir.path());
  h.key(kEnter).key(kEnter).key(kEnter);
  EXPECT_EQ(run(h, kVerbal).kind, Kind::kIdle);
  EXPECT_EQ(page_of(h.screen()), Page::kIncorrect);
  // Runs the other program over the same short files. Its records in T6A begin after the 45 that
  // are there, so it runs out in T6A, and the error names that file.
  rt::Headless m(dir.path());
  m.key(kEnter);
  const rt::Outcome out = run(m, kMath);
  EXPECT_EQ(out.kind, Kind::kFatal);
  EXPECT_EQ(out.error.number, rt::kInputPastEnd);
  EXPECT_EQ(out.error.file, "T6A");
}

TEST(BadInput, MissingOrShortFilesEndWithThePlatformsReport) {
  struct Case {
    const Layout* l;
    const char* what;
    // A count of 0 differs from -1: the file then exists but is empty, which is expected to give
    // kInputPastEnd and not kFileNotFound.
    int t6a_lines;  // -1: no file
    int t6b_lines;
    int error;
    const char* file;
  };
  // Most short files lack just one record of what the program needs: 79 of 80 and 64 of 65 for
  // Math, 44 of 45 and 39 of 40 for Verbal. Where T6B is at fault, T6A is long enough, so that the
  // error can come from T6B.
  const std::vector<Case> cases = {
      {&kMath, "no T6A", -1, 65, rt::kFileNotFound, "T6A"},
      {&kMath, "no T6B", 80, -1, rt::kFileNotFound, "T6B"},
      {&kMath, "T6A of 79 lines", 79, 65, rt::kInputPastEnd, "T6A"},
      {&kMath, "T6B of 64 lines", 80, 64, rt::kInputPastEnd, "T6B"},
      {&kMath, "empty T6A", 0, 65, rt::kInputPastEnd, "T6A"},
      {&kVerbal, "no T6A", -1, 65, rt::kFileNotFound, "T6A"},
      {&kVerbal, "no T6B", 80, -1, rt::kFileNotFound, "T6B"},
      {&kVerbal, "T6A of 44 lines", 44, 65, rt::kInputPastEnd, "T6A"},
      {&kVerbal, "T6B of 39 lines", 80, 39, rt::kInputPastEnd, "T6B"},
      {&kVerbal, "empty T6B", 80, 0, rt::kInputPastEnd, "T6B"},
  };
  for (const auto& c : cases) {
    testutil::TempDir dir;
    if (c.t6a_lines >= 0) testutil::write_file(dir / "T6A", testutil::lines(c.t6a_lines, "-"));
    if (c.t6b_lines >= 0) testutil::write_file(dir / "T6B", testutil::lines(c.t6b_lines, "-"));
    rt::Headless h(dir.path());
    // One Enter is enough, because the files are read when the summary is drawn; the reminder
    // before it does not need them.
    h.key(kEnter);
    const rt::Outcome out = run(h, *c.l);
    const std::string what = std::string(c.l->program) + ", " + c.what;
    EXPECT_EQ(out.kind, Kind::kFatal) << what;
    EXPECT_EQ(out.error.number, c.error) << what;
    EXPECT_EQ(out.error.file, c.file) << what;
  }
}

TEST(BadInput, OddRecordsAreWrongUnlessTheyEqualTheKey) {
  // Verbal key: A D B E C A C A ... ; only the exact capital is right.
  Records a = answers(kVerbal, 0);
  a[0] = "a";                     // 1: lower-case key letter
  a[1] = "";                      // 2: empty line
  // B is the key letter of question 3, so comparing just the first character would count this line
  // as right. The whole record has to equal the key.
  a[2] = std::string(6000, 'B');  // 3: a line longer than any record
  a[3] = "E";                     // 4: right
  // Unlike the capital P on the next line this is no passed mark, so it counts as wrong.
  a[4] = "p";                     // 5: lower-case passed mark
  a[5] = "P";                     // 6: passed
  a[6] = "--";                    // 7
  a[7] = "\xC4\xC4";              // 8: not text at all
  a[45] = "d";                    // section 4 question 1
  testutil::TempDir dir;
  write(dir, verbal_files(a));
  rt::Headless h(dir.path());
  h.key(kEnter).key(kEnter).key(kEnter);
  EXPECT_EQ(run(h, kVerbal).kind, Kind::kIdle);
  // The first Enter was taken on the reminder and the second on the summary, so index 1 is the
  // summary. It must show 1 right, question 4, and 7 wrong: six in section 1 and one in section 4.
  // The P of question 6 is in neither count.
  const auto& summary = h.screens_at_keys()[1];
  EXPECT_EQ(summary.text_at(8, 34, 1), "1");
  EXPECT_EQ(summary.text_at(8, 43, 1), "7");
  // Used just to build the two rows of numbers; its other rows stay blank and are not compared.
  Expected rows;
  // m moves one place to the right per number, so the six end in columns 24, 28, 32, 36, 40 and
  // 44. Questions 4 and 6, right and passed, leave no gap.
  for (int m = 0; const int q : {1, 2, 3, 5, 7, 8}) rows.number(6, 24 + 4 * m++, q);
  rows.number(9, 24, 1);
  EXPECT_EQ(h.screen().row_text(6), rows.rows[6]);
  EXPECT_EQ(h.screen().text_at(8, 34, 9), "SECTION 4");
  EXPECT_EQ(h.screen().row_text(9), rows.rows[9]);
}

}  // namespace
