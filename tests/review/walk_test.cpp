// The walk through the questions of the incorrect-answers screen, headless:
// W for the questions answered incorrectly, S for the skipped ones, each
// question a page laid out as its question screen and a page of its
// explanations; Enter on, the up arrow back, Esc to the list as it was;
// question text files that are missing or short.
#include "review/walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "review/analysis.h"
#include "review/folder.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/question_file.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace {

using Kind = rt::Outcome::Kind;
using testtwo::Subject;
using Records = std::vector<std::string>;

// A key is handed to the headless runtime as the string the program would read for it; the up
// arrow takes its code from the runtime's own key table.
const std::string kEnter = "\r";
const std::string kEsc = "\x1B";
const std::string kUp = rt::key::kUpKey;
// Three Enters lead from the start to the list of questions answered incorrectly. The length of
// this vector doubles as an index: in the recorded screens, entry 3 is the list as the next key
// was read, and entry 4 is the first walk page if that key was W or S.
const std::vector<std::string> kToIncorrect = {kEnter, kEnter, kEnter};
const std::string kLegend = "[\x18] Previous page    [\x11\xC4\xD9] Next page    [Esc] Back to the list";

using review_test::Folder;
using review_test::group_file;
using review_test::join;
using review_test::kMath;
using review_test::kVerbal;
using review_test::Program;
using review_test::text_line;
using review_test::wrong;

// One scripted run of the analysis on its own folder. Keys are queued first and read only once
// run() is called, so a test must prepare its question files before that call. The program is held
// by reference and has to outlive the session.
struct Session {
  const Program& p;
  // Declared before h because members are built in this order and h takes the path of this folder;
  // it also outlives h on destruction.
  Folder folder;
  rt::Headless h;
  Session(const Program& program, const std::map<int, std::string>& answers)
      : p(program), folder(program, answers), h(folder.dir.path()) {}
  // Returns the session so that key lists can be chained, and the keys are read in the order of
  // the calls.
  Session& keys(const std::vector<std::string>& ks) {
    for (const auto& k : ks) h.key(k);
    return *this;
  }
  // A script that runs out of keys while the analysis waits for one ends as kIdle, which leaves
  // the page under test as the final screen. Most tests here stop that way on purpose.
  rt::Outcome run() {
    return h.run([&](rt::System& sys) { review::run_analysis(sys, *p.subject); }, p.name);
  }
};

// ---- What a screen shows ----

void expect_colour(const rt::Screen& s, int row, int from, int to, int fg, int bg, const std::string& what) {
  // Rows and columns count from 1 and both ends are included, so 16 to 23 covers eight cells.
  // EXPECT rather than ASSERT lets one failure report all the cells that differ.
  for (int c = from; c <= to; ++c) {
    EXPECT_EQ(s.cell(row, c).fg, fg) << what << ", row " << row << " column " << c;
    EXPECT_EQ(s.cell(row, c).bg, bg) << what << ", row " << row << " column " << c;
  }
}

std::string trimmed(const rt::Screen& s, int r) {
  std::string row = s.row_text(r);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and the result is an empty string.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Tells the list from a walk page or another screen by its title alone; tests that need the list
// unchanged compare whole screens as well.
bool on_incorrect(const rt::Screen& s) { return s.text_at(3, 25, 30) == "QUESTIONS ANSWERED INCORRECTLY"; }

// A walk page: "1 2" for section 1 question 2, then "q" for the question
// page or "x" for the explanations.
std::string walk_page(const rt::Screen& s) {
  // Screens outside a walk have no question heading, and they are told apart here before the
  // substr below can meet an empty row.
  if (s.text_at(1, 21, 8) != "QUESTION") return "none";
  // The header at the right of row 1 ends in the section number and a blank; trimming removes the
  // blank, so the last character left is the section.
  std::string section = trimmed(s, 1).substr(trimmed(s, 1).size() - 1);
  // The field starts at the blank after QUESTION and takes two digits: question 2 reads as " 2 "
  // and question 40 as " 40", hence the stripping on both sides.
  std::string number = s.text_at(1, 29, 3);
  number.erase(0, number.find_first_not_of(' '));
  number.erase(number.find_last_not_of(' ') + 1);
  // Both kinds of page carry the same heading, but only the question page has the pass line, which
  // stays on row 18 whatever the lengths of the texts.
  const bool question = s.text_at(18, 16, 8) == "(P) Pass";
  return section + " " + number + (question ? " q" : " x");
}

// The recorded screens show what stood there as each key was read, so the page reached by the last
// key is missing from them and is added from the final screen. Five keys after W therefore give
// six pages.
std::vector<std::string> pages_at_keys(const rt::Headless& h, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < h.screens_at_keys().size(); ++i) out.push_back(walk_page(h.screens_at_keys()[i]));
  out.push_back(walk_page(h.screen()));
  return out;
}

// Counts the refused keys. If any sound is something other than the 100 hertz tone of 0.2 ticks
// the result is -1, so expecting 0 also rules out beeps and other tones.
int error_tones(const rt::Headless& h) {
  int n = 0;
  for (const auto& s : h.sounds()) n += !s.beep && s.hz == 100 && s.ticks == 0.2;
  return static_cast<int>(h.sounds().size()) == n ? n : -1;
}

// Texts start in column 16, after fifteen columns kept for the marks. The parentheses matter: with
// braces this would be a string of two characters, code 15 and a blank.
const std::string kIndent(15, ' ');

// ---- The question page ----

TEST(WalkQuestionPage, LayoutMarksAndColoursOfBothPrograms) {
  struct Case {
    const Program* p;
    int j;  // the missed analysis number
    std::string header;
    int shown;       // its number in its section
    const char* of;  // its pair and pair-wide number in the texts
  };
  // Analysis numbers run on through both sections of a subject. Verbal has 45 questions in section
  // 1, so 48 is question 3 of section 4; math has 35 in section 2, so 60 is question 25 of section
  // 5. The texts number through the pair with verbal first: math 1 is 45 + 1 = 46 in 6A, and math
  // 60 is 40 + 25 = 65 in 6B.
  const std::vector<Case> cases = {
      {&kVerbal, 2, " Test Two:  Section 1 ", 2, "6A 2"},
      {&kVerbal, 48, " Test Two: Section 4 ", 3, "6B 3"},
      {&kMath, 1, " Test Two:  Section 2 ", 1, "6A 46"},
      {&kMath, 60, " Test Two: Section 5 ", 25, "6B 65"},
  };
  for (const auto& c : cases) {
    const Subject& s = *c.p->subject;
    // The checks below count on this letter being different from the key, since one choice cannot
    // carry both marks.
    const std::string yours = wrong(s, c.j);
    const std::string key(testtwo::key_letter(s, c.j));
    Session run(*c.p, {{c.j, yours}});
    const std::string what = std::string(c.p->name) + " number " + std::to_string(c.j);
    // W is the last key, so the run goes idle on the first page of the walk, the question page of
    // the one missed question.
    EXPECT_EQ(run.keys(kToIncorrect).keys({"W"}).run().kind, Kind::kIdle) << what;
    const rt::Screen& sc = run.h.screen();
    EXPECT_EQ(sc.text_at(1, 55, static_cast<int>(c.header.size())), c.header) << what;
    // The colours cover the blanks around the header too: 22 characters from column 55 end at
    // column 54 + 22 = 76.
    expect_colour(sc, 1, 55, 54 + static_cast<int>(c.header.size()), 0, 11, what + ", header");
    // The number stands at the left of a field three wide, so a short one is followed by blanks:
    // "QUESTION 2  " fills columns 21 to 32.
    EXPECT_EQ(sc.text_at(1, 21, 12),
              "QUESTION " + std::to_string(c.shown) + std::string(3 - std::to_string(c.shown).size(), ' '))
        << what;
    expect_colour(sc, 1, 21, 28, 6, 0, what + ", question number");
    // The lead ends on row 7, just above choice A, as on the question screen.
    EXPECT_EQ(trimmed(sc, 7), kIndent + "Lead of " + c.of) << what;
    expect_colour(sc, 7, 16, 23, 11, 0, what + ", lead");
    for (int r : {2, 3, 4, 5, 6}) EXPECT_EQ(trimmed(sc, r), "") << what << ", row " << r;
    for (int l = 0; l < 5; ++l) {
      const std::string letter(1, static_cast<char>('A' + l));
      // A choice has two rows, which puts A to E on rows 8, 10, 12, 14 and 16 and leaves row 18 to
      // the pass line.
      const int row = 8 + 2 * l;
      std::string indent = kIndent;
      // The marks replace as many blanks as they are long, so the choice still starts in column
      // 16. Offset 3 is column 4 and offset 5 is column 6; both marks end in column 14.
      if (letter == yours) indent.replace(3, 11, "YOUR ANSWER");
      if (letter == key) indent.replace(5, 9, " CORRECT ");
      EXPECT_EQ(trimmed(sc, row), indent + "(" + letter + ") choice of " + c.of) << what << ", choice " << letter;
      EXPECT_EQ(trimmed(sc, row + 1), "") << what << ", below choice " << letter;
      // The key's colour wins over that of the answer given, and choices that are neither keep the
      // plain colour 6.
      const int fg = letter == key ? 11 : letter == yours ? 12 : 6;
      expect_colour(sc, row, 16, 20, fg, 0, what + ", choice " + letter);
      if (letter == yours) expect_colour(sc, row, 4, 14, 12, 0, what + ", YOUR ANSWER");
      if (letter == key) expect_colour(sc, row, 6, 14, 0, 11, what + ", CORRECT");
    }
    EXPECT_EQ(trimmed(sc, 18), kIndent + "(P) Pass") << what;
    expect_colour(sc, 18, 16, 23, 6, 0, what + ", pass line");
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(trimmed(sc, r), "") << what << ", row " << r;
    EXPECT_EQ(sc.row_text(23), std::string(80, '\xC4')) << what;
    EXPECT_EQ(trimmed(sc, 24), "   " + kLegend) << what;
    expect_colour(sc, 24, 4, 3 + static_cast<int>(kLegend.size()), 11, 0, what + ", legend");
    // Row 25 is empty because the explanations still follow; it is filled on the last page of a
    // walk.
    EXPECT_EQ(trimmed(sc, 25), "") << what;
    EXPECT_EQ(error_tones(run.h), 0) << what;
  }
}

TEST(WalkQuestionPage, ALongChoiceKeepsToItsTwoRows) {
  // Question 4 passed; its choice A runs to three rows and its choice E to
  // five: each is cut at its two, so choice B and the pass line stand whole.
  const Subject& s = testtwo::verbal();
  // Question 1 is missed and only question 4 is passed, so S starts directly on question 4.
  Session run(kVerbal, {{1, wrong(s, 1)}, {4, "P"}});
  std::string file = group_file(test_two::k6A, 0);
  Records lines;
  // Splits the file into its lines. Every line, the last included, has to end in a carriage return
  // and line feed: at npos the position would wrap round and the loop would start over.
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  // The filler carries its own position, as in " a12 a16", so a piece cut at the wrong offset
  // cannot look like the right one.
  std::string long_a = "(A)", long_e = "(E)";
  while (long_a.size() < 120) long_a += " a" + std::to_string(long_a.size());
  while (long_e.size() < 200) long_e += " e" + std::to_string(long_e.size());
  // A question takes twelve lines, so question 4 starts at index 36. Index 37 is its second line,
  // choice A, and index 41 its sixth, choice E.
  lines[3 * 12 + 1] = long_a;  // question 4, text lines 2 and 6
  lines[3 * 12 + 5] = long_e;
  testutil::write_file(run.folder.dir / "SAT6A0", join(lines));
  EXPECT_EQ(run.keys(kToIncorrect).keys({"S"}).run().kind, Kind::kIdle);
  const rt::Screen& sc = run.h.screen();
  // Stops the test here if another page is up, since the row checks below would then only add
  // noise.
  ASSERT_EQ(walk_page(sc), "1 4 q");
  std::string key_indent = kIndent;
  key_indent.replace(5, 9, " CORRECT ");
  // The key comes from the subject rather than being assumed, so the expected CORRECT mark falls
  // on B only if B is the key. A passed question has no YOUR ANSWER beside its choices.
  const auto choice_indent = [&](char letter) { return testtwo::key_letter(s, 4)[0] == letter ? key_indent : kIndent; };
  // Read from column 16, so a CORRECT mark to the left does not matter whichever letter is the
  // key.
  EXPECT_EQ(sc.text_at(8, 16, 40), long_a.substr(0, 40));
  EXPECT_EQ(trimmed(sc, 9), kIndent + long_a.substr(40, 40));
  EXPECT_EQ(trimmed(sc, 10), choice_indent('B') + "(B) choice of 6A 4");
  EXPECT_EQ(sc.text_at(16, 16, 40), long_e.substr(0, 40));
  EXPECT_EQ(trimmed(sc, 17), kIndent + long_e.substr(40, 40));
  std::string pass_indent = kIndent;
  // For a passed question the pass line is the answer given, so it takes the YOUR ANSWER mark and
  // the colour 12 of a wrong choice.
  pass_indent.replace(3, 11, "YOUR ANSWER");
  EXPECT_EQ(trimmed(sc, 18), pass_indent + "(P) Pass");
  expect_colour(sc, 18, 16, 23, 12, 0, "pass line");
  // Uncut, the five rows of choice E would have run from row 16 to row 20, over the pass line and
  // this row.
  EXPECT_EQ(trimmed(sc, 19), "");
}

// ---- The explanation page ----

TEST(WalkExplanationPage, VerbalShowsBothExplanationsAndMathTheSolution) {
  struct Case {
    const Program* p;
    int j;
    const char* of;
  };
  // Verbal 85 and math 36 lie on either side of the change of subject within 6B: 85 - 45 = 40 is
  // verbal's last question there, and math's 36 - 35 = 1 follows it as 40 + 1 = 41.
  for (const Case& c : std::vector<Case>{{&kVerbal, 2, "6A 2"}, {&kVerbal, 85, "6B 40"}, {&kMath, 36, "6B 41"}}) {
    const Subject& s = *c.p->subject;
    const std::string yours = wrong(s, c.j);
    const std::string key(testtwo::key_letter(s, c.j));
    Session run(*c.p, {{c.j, yours}});
    const std::string what = std::string(c.p->name) + " number " + std::to_string(c.j);
    // The Enter after W moves from the question page to the explanations of the same question.
    EXPECT_EQ(run.keys(kToIncorrect).keys({"W", kEnter}).run().kind, Kind::kIdle) << what;
    const rt::Screen& sc = run.h.screen();
    EXPECT_EQ(trimmed(sc, 7), kIndent + "Lead of " + c.of) << what;
    const bool verbal = c.p == &kVerbal;
    if (verbal) {
      EXPECT_EQ(trimmed(sc, 9), kIndent + "EXPLANATION OF INCORRECT ANSWER  " + yours + " :") << what;
      expect_colour(sc, 9, 16, 47, 6, 0, what + ", label");
      // The box is the letter with a blank on each side. The label text and its first blank take
      // columns 16 to 47, so the letter is in column 49 and the box runs from 48 to 50.
      expect_colour(sc, 9, 48, 50, 0, 11, what + ", label box");
      EXPECT_EQ(trimmed(sc, 10), kIndent + "(" + yours + ") why, for " + c.of) << what;
      expect_colour(sc, 10, 16, 20, 11, 0, what + ", explanation");
      EXPECT_EQ(trimmed(sc, 16), kIndent + "CORRECT ANSWER  " + key + " :") << what;
      // The same box after a shorter label: "CORRECT ANSWER" and a blank end in column 30, so the
      // letter is in column 32.
      expect_colour(sc, 16, 31, 33, 0, 11, what + ", label box");
      EXPECT_EQ(trimmed(sc, 17), kIndent + "(" + key + ") why, for " + c.of) << what;
      expect_colour(sc, 17, 16, 20, 11, 0, what + ", explanation");
    } else {
      EXPECT_EQ(trimmed(sc, 9), kIndent + "CORRECT ANSWER  " + key + "  SOLUTION & STRATEGY:") << what;
      expect_colour(sc, 9, 31, 33, 0, 11, what + ", label box");
      EXPECT_EQ(trimmed(sc, 10), kIndent + "Solution, first part, of " + c.of) << what;
      // The second part of a solution has a fixed place on row 15 and does not move up under a
      // short first part.
      EXPECT_EQ(trimmed(sc, 15), kIndent + "Solution, second part, of " + c.of) << what;
      expect_colour(sc, 15, 16, 20, 11, 0, what + ", solution");
      EXPECT_EQ(trimmed(sc, 16), "") << what;
    }
    // No choices on this page.
    for (int r : {8, 18, 19, 20, 21, 22})
      EXPECT_EQ(trimmed(sc, r).find("choice"), std::string::npos) << what << ", row " << r;
    EXPECT_EQ(trimmed(sc, 24), "   " + kLegend) << what;
  }
}

// Up to 240 characters of an explanation, in pieces of 40 from column 16.
TEST(WalkExplanationPage, LongLinesInPiecesOfForty) {
  Session run(kVerbal, {{1, wrong(testtwo::verbal(), 1)}});
  const std::string key(testtwo::key_letter(testtwo::verbal(), 1));
  // Longer than the 240 characters shown, so all six rows are full and the rest has to be cut off.
  // The numbers in it make the pieces differ.
  std::string long_line = "(" + key + ")";
  while (long_line.size() < 300) long_line += " " + std::to_string(long_line.size());
  std::string file = group_file(test_two::k6A, 0);
  // Text line of the key's explanation of question 1: line code + 7.
  Records lines;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  // Question 1 is first in the file, so no lines are skipped. For key C this is 2 + 8 - 1 = 9, the
  // index of the tenth line.
  lines[static_cast<std::size_t>(key[0] - 'A' + 8 - 1)] = long_line;
  testutil::write_file(run.folder.dir / "SAT6A0", join(lines));
  run.keys(kToIncorrect).keys({"W", kEnter}).run();
  const rt::Screen& sc = run.h.screen();
  // Six rows of 40, from row 17 to row 22, end just above the rule on row 23; row 18, for example,
  // shows the characters from offset 40 on.
  for (int r = 1; r <= 6; ++r)
    EXPECT_EQ(sc.text_at(16 + r, 16, 40), long_line.substr(40 * static_cast<std::size_t>(r - 1), 40)) << "piece " << r;
}

// ---- Keys of the walk ----

TEST(WalkKeys, EnterOnTheUpArrowBackToneAtBothEnds) {
  // Verbal: section 1 questions 3 and 40, section 4 question 2.
  const Subject& s = testtwo::verbal();
  const std::map<int, std::string> missed = {{3, wrong(s, 3)}, {40, wrong(s, 40)}, {47, wrong(s, 47)}};
  struct Case {
    const char* what;
    std::vector<std::string> keys;   // after W
    std::vector<std::string> pages;  // at each of them, then at the end
    // Counts the keys that are refused; a refused key leaves the page where it was, which is why a
    // page can repeat in the list before it.
    int tones;
  };
  // Three missed questions make six pages, so five Enters reach the last and a sixth is refused.
  // Each list of pages is one longer than its keys. The last case ends with an Enter to show that
  // the walk goes on after refused keys.
  const std::vector<Case> cases = {
      {"forwards to the end",
       {kEnter, kEnter, kEnter, kEnter, kEnter},
       {"1 3 q", "1 3 x", "1 40 q", "1 40 x", "4 2 q", "4 2 x"},
       0},
      {"Enter on the last page",
       {kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter},
       {"1 3 q", "1 3 x", "1 40 q", "1 40 x", "4 2 q", "4 2 x", "4 2 x", "4 2 x"},
       2},
      {"the up arrow on the first page", {kUp, kUp}, {"1 3 q", "1 3 q", "1 3 q"}, 2},
      {"on and back",
       {kEnter, kEnter, kEnter, kUp, kUp, kUp},
       {"1 3 q", "1 3 x", "1 40 q", "1 40 x", "1 40 q", "1 3 x", "1 3 q"},
       0},
      {"back from the end to the start",
       {kEnter, kEnter, kEnter, kEnter, kEnter, kUp, kUp, kUp, kUp, kUp, kUp},
       {"1 3 q", "1 3 x", "1 40 q", "1 40 x", "4 2 q", "4 2 x", "4 2 q", "1 40 x", "1 40 q", "1 3 x", "1 3 q", "1 3 q"},
       1},
      {"other keys refused",
       {"X", "H", rt::key::kDownKey, "1", kEnter},
       {"1 3 q", "1 3 q", "1 3 q", "1 3 q", "1 3 q", "1 3 x"},
       4},
  };
  for (const auto& c : cases) {
    Session run(kVerbal, missed);
    EXPECT_EQ(run.keys(kToIncorrect).keys({"W"}).keys(c.keys).run().kind, Kind::kIdle) << c.what;
    // Skips the screens on the way to the list and the list itself, on which W was read.
    EXPECT_EQ(pages_at_keys(run.h, kToIncorrect.size() + 1), c.pages) << c.what;
    EXPECT_EQ(error_tones(run.h), c.tones) << c.what;
  }
}

// Esc from any page of either walk: the list exactly as it was, whose keys
// work as before.
TEST(WalkKeys, EscReturnsToTheListAsItWas) {
  const Subject& s = testtwo::math();
  // Two questions for either walk: 2 and 40 were answered wrongly, 10 was passed and 50 left
  // unanswered.
  const std::map<int, std::string> answers = {{2, wrong(s, 2)}, {10, "P"}, {40, wrong(s, 40)}, {50, "-"}};
  // Leaves the W walk from its first, third and last page and the S walk from its first two, with
  // both capital and small letters starting a walk.
  const std::vector<std::vector<std::string>> walks = {
      {"W", kEsc}, {"W", kEnter, kEnter, kEsc}, {"w", kEnter, kEnter, kEnter, kEsc}, {"S", kEsc}, {"s", kEnter, kEsc}};
  for (const auto& walk : walks) {
    const std::string what = walk[0] + " and " + std::to_string(walk.size() - 1) + " keys";
    Session run(kMath, answers);
    run.keys(kToIncorrect).keys(walk);
    EXPECT_EQ(run.run().kind, Kind::kIdle) << what;
    // The list as it stood when the walk key was read, taken from the same run so that both
    // screens come from the same answers.
    const rt::Screen& before = run.h.screens_at_keys()[kToIncorrect.size()];
    ASSERT_TRUE(on_incorrect(before)) << what;
    // Makes sure that the key did open a page, so the comparison below is about coming back from a
    // walk.
    EXPECT_NE(walk_page(run.h.screens_at_keys()[kToIncorrect.size() + 1]), "none") << what << ": a walk page";
    EXPECT_EQ(run.h.screen().dump(), before.dump()) << what;
    // Compares cell by cell to name the place of a difference; ASSERT stops at the first, where
    // EXPECT could report up to 2000 cells.
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(run.h.screen().cell(r, col), before.cell(r, col)) << what << ", row " << r << " column " << col;
    EXPECT_EQ(error_tones(run.h), 0) << what;
  }
  // And the list's keys go on: the up arrow to the skill areas, Enter on to
  // the list again, Enter leaves to REVIEW6.
  Session run(kMath, answers);
  const rt::Outcome out = run.keys(kToIncorrect).keys({"W", kEnter, kEsc, kUp, kEnter, kEnter}).run();
  EXPECT_EQ(out.kind, Kind::kStarted);
  EXPECT_EQ(out.started, "REVIEW6");
  // Entry 7 is the screen on which the eighth key was read: three Enters, W, Enter, Esc and the up
  // arrow came before it.
  EXPECT_EQ(run.h.screens_at_keys()[7].text_at(2, 20, 11), "SKILL AREAS");
}

TEST(WalkKeys, TheQuitDialogStillFollowsAWalk) {
  Session run(kVerbal, {{5, wrong(testtwo::verbal(), 5)}});
  // The first Esc only leaves the walk. The second is read by the list and opens the dialog, where
  // Y leaves for HUB6.
  const rt::Outcome out = run.keys(kToIncorrect).keys({"W", kEsc, kEsc, "Y"}).run();
  EXPECT_EQ(out.kind, Kind::kStarted);
  EXPECT_EQ(out.started, "HUB6");
}

// ---- The skipped questions ----

TEST(WalkSkipped, PassedAndUnansweredInListOrderWithTheKeyAndItsExplanation) {
  const Subject& s = testtwo::verbal();
  // Missed: 1. Skipped: 4 passed, 46 unanswered (section 4 question 1).
  Session run(kVerbal, {{1, wrong(s, 1)}, {4, "P"}, {46, "-"}});
  // Two skipped questions make four pages, so the fourth Enter finds no further page and gives the
  // single tone expected below.
  run.keys(kToIncorrect).keys({"S", kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h.screens_at_keys();
  const std::size_t first = kToIncorrect.size() + 1;
  EXPECT_EQ(pages_at_keys(run.h, first), (std::vector<std::string>{"1 4 q", "1 4 x", "4 1 q", "4 1 x", "4 1 x"}));
  EXPECT_EQ(error_tones(run.h), 1);
  // Takes the passed question first, then the unanswered one. Their pages are at offsets 0 and 1,
  // and 2 and 3, from the first walk page.
  for (int passed = 1; passed >= 0; --passed) {
    const rt::Screen& q = at[first + (passed ? 0 : 2)];
    const int j = passed ? 4 : 46;
    const std::string key(testtwo::key_letter(s, j));
    const int key_row = 8 + 2 * (key[0] - 'A');
    const std::string what = passed ? "passed" : "unanswered";
    EXPECT_EQ(q.text_at(key_row, 6, 9), " CORRECT ") << what;
    // Only the passed question has an answer to mark, and only on row 18; an unanswered one has no
    // mark on any of these rows.
    for (int r = 8; r <= 18; ++r)
      EXPECT_EQ(q.text_at(r, 1, 15).find("YOUR ANSWER") != std::string::npos, passed && r == 18)
          << what << ", row " << r;
    expect_colour(q, 18, 16, 23, passed ? 12 : 6, 0, what + ", pass line");
    const rt::Screen& x = at[first + (passed ? 1 : 3)];
    EXPECT_EQ(trimmed(x, 9), "") << what << ": no incorrect answer to explain";
    EXPECT_EQ(trimmed(x, 16), kIndent + "CORRECT ANSWER  " + key + " :") << what;
    EXPECT_EQ(trimmed(x, 17).substr(15, 3), "(" + key + ")") << what;
  }
}

// A key that starts no walk where it has nothing to walk, and W and S on
// the other screens: the error tone, nothing else.
TEST(WalkSkipped, NothingToWalkGivesTheErrorTone) {
  {
    // Every question answered: no skipped one.
    Session run(kMath, {{7, wrong(testtwo::math(), 7)}});
    run.keys(kToIncorrect).keys({"S", "s"});
    EXPECT_EQ(run.run().kind, Kind::kIdle);
    EXPECT_EQ(error_tones(run.h), 2);
    EXPECT_TRUE(on_incorrect(run.h.screen()));
    EXPECT_EQ(run.h.screen().dump(), run.h.screens_at_keys()[kToIncorrect.size()].dump());
  }
  // Stops after no, one and two Enters, so W and S are tried on the screens before the list. The
  // answers hold both a missed and a skipped question, so a refusal cannot come from having
  // nothing to walk.
  for (std::size_t reach = 0; reach < kToIncorrect.size(); ++reach) {
    Session run(kVerbal, {{7, wrong(testtwo::verbal(), 7)}, {8, "P"}});
    run.keys(std::vector<std::string>(kToIncorrect.begin(), kToIncorrect.begin() + static_cast<long>(reach)));
    run.keys({"W", "S"});
    EXPECT_EQ(run.run().kind, Kind::kIdle) << reach;
    EXPECT_EQ(error_tones(run.h), 2) << reach;
    EXPECT_EQ(run.h.screen().dump(), run.h.screens_at_keys()[reach].dump()) << reach;
  }
}

// ---- Question text files that cannot be read ----

TEST(WalkFiles, AMissingOrShortFileShowsItsErrorAndNothingEnds) {
  struct Case {
    const char* what;
    std::optional<std::string> content;  // of SAT6A0; none: no such file
    int number;
    const char* meaning;
  };
  // The two failures raise different runtime errors, 53 and 62, and both have to end up as a
  // message on the page instead of ending the run.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, 53, "file not found"},
      {"short", group_file(test_two::k6A, 0, 30), 62, "input past end of file"},
  };
  const Subject& s = testtwo::verbal();
  for (const auto& c : cases) {
    // Question 2 is in SAT6A0, question 6 in SAT6A1.
    Session run(kVerbal, {{2, wrong(s, 2)}, {6, wrong(s, 6)}});
    const auto file = run.folder.dir / "SAT6A0";
    if (c.content)
      testutil::write_file(file, *c.content);
    else
      std::filesystem::remove(file);
    // Taken after the file was removed or cut, so the comparison at the end covers the run alone
    // and would also notice a missing file being created by the attempt to open it.
    const auto before = run.folder.contents();
    // Goes through both pages of question 2, on to question 6, back over the same two pages, and
    // out to the list.
    run.keys(kToIncorrect).keys({"W", kEnter, kEnter, kUp, kUp, kEsc});
    EXPECT_EQ(run.run().kind, Kind::kIdle) << c.what;
    const auto& at = run.h.screens_at_keys();
    const std::size_t first = kToIncorrect.size() + 1;
    const std::string error = "Error " + std::to_string(c.number) + " (" + c.meaning + "): SAT6A0";
    // The question page, the explanations, and the question page again after coming back from
    // question 6: the error is still shown on the second visit.
    for (std::size_t page : {first, first + 1, first + 4}) {
      const rt::Screen& sc = at[page];
      EXPECT_EQ(trimmed(sc, 3), kIndent + error) << c.what << ", page " << page;
      EXPECT_EQ(sc.text_at(1, 21, 10), "QUESTION 2") << c.what;
      for (int r = 4; r <= 7; ++r) EXPECT_EQ(trimmed(sc, r), "") << c.what << ", row " << r;
    }
    // The letters stand where the choices would.
    const std::string yours = wrong(s, 2);
    const std::string key(testtwo::key_letter(s, 2));
    const rt::Screen& q = at[first];
    // The marks and letters come from the answers and the key, not from the file, so they remain;
    // only the text after the letter is missing.
    EXPECT_EQ(trimmed(q, 8 + 2 * (yours[0] - 'A')), "   YOUR ANSWER (" + yours + ")") << c.what;
    EXPECT_EQ(trimmed(q, 8 + 2 * (key[0] - 'A')), "      CORRECT  (" + key + ")") << c.what;
    // The next file reads as ever.
    EXPECT_EQ(trimmed(at[first + 2], 7), kIndent + "Lead of 6A 6") << c.what;
    EXPECT_TRUE(on_incorrect(run.h.screen())) << c.what;
    EXPECT_EQ(run.h.screen().dump(), at[kToIncorrect.size()].dump()) << c.what;
    // Nothing written.
    EXPECT_EQ(run.folder.contents(), before) << c.what;
    EXPECT_EQ(error_tones(run.h), 0) << c.what;
  }
}

// An empty file reads nothing: the question shows without its texts.
TEST(WalkFiles, AnEmptyFileShowsNoTexts) {
  const Subject& s = testtwo::math();
  Session run(kMath, {{1, wrong(s, 1)}});
  // Math question 1 is number 46 in the pair. A file holds five questions, so 45 / 5 = 9 gives the
  // file SAT6A9.
  testutil::write_file(run.folder.dir / "SAT6A9", "");
  run.keys(kToIncorrect).keys({"W"});
  EXPECT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& sc = run.h.screen();
  for (int r = 2; r <= 7; ++r) EXPECT_EQ(trimmed(sc, r), "") << r;
  // The pass line is the page's own text and does not depend on what the file holds.
  EXPECT_EQ(trimmed(sc, 18), kIndent + "(P) Pass");
}

// Each question file is read once a run however often its pages are shown:
// a file changed after its first reading still shows what was read.
TEST(WalkFiles, EachFileIsReadOnce) {
  const Subject& s = testtwo::verbal();
  // Both questions are in SAT6A0, so all four pages draw on the same file.
  Session run(kVerbal, {{1, wrong(s, 1)}, {2, wrong(s, 2)}});
  int shown = 0;
  std::vector<std::string> leads;
  run.keys(kToIncorrect).keys({"W"});
  // Answers six screens: Enter on the first three, to the explanations of question 2, then the up
  // arrow on the next three, back to the start. After that an empty string supplies no further
  // key.
  run.h.respond([&](const rt::Screen& sc) -> std::string {
    if (++shown > 6) return "";
    leads.push_back(trimmed(sc, 7));
    // Puts the 6B texts under the 6A name while the first page is up, so a second reading would
    // give itself away by "6B" in the lead.
    if (shown == 1) testutil::write_file(run.folder.dir / "SAT6A0", group_file(test_two::k6B, 0));
    return shown < 4 ? kEnter : kUp;
  });
  run.run();
  // Without enough recorded leads the loop below would pass without having checked anything; four
  // cover both pages of both questions.
  ASSERT_GE(leads.size(), 4u);
  for (const std::string& lead : leads) EXPECT_EQ(lead.find("6B"), std::string::npos) << lead;
}

// ---- The reader both programs use ----

TEST(QuestionFile, ReadsSixtyLinesCutsAt240AndReadsNothingFromAnEmptyFile) {
  testutil::TempDir dir;
  rt::Headless h(dir.path());
  std::string file;
  for (int i = 1; i <= 60; ++i) file += (i == 13 ? std::string(300, 'x') : "line " + std::to_string(i)) + "\r\n";
  file += "line 61\r\n";
  testutil::write_file(dir / "SAT6A3", file);
  testutil::write_file(dir / "SAT6A4", "");
  testtwo::TextTable table{};
  // Both start as the opposite of what is expected, so a reader that is not reached fails the
  // test.
  bool read = false, empty_read = true;
  h.run([&](rt::System& sys) {
    read = testtwo::read_question_file(sys, 2, "6A", 3, table);
    empty_read = testtwo::read_question_file(sys, 2, "6A", 4, table);
  });
  EXPECT_TRUE(read);
  EXPECT_FALSE(empty_read);
  EXPECT_EQ(table[1][1], "line 1");
  EXPECT_EQ(table[12][1], "line 12");
  EXPECT_EQ(table[1][2], std::string(240, 'x'));
  EXPECT_EQ(table[12][5], "line 60");
}

TEST(QuestionFile, FailuresGoToTheTrapOrAreFatalWithoutOne) {
  struct Case {
    const char* what;
    std::optional<std::string> content;
    int number;
  };
  // Fifty-nine lines are just one short of the sixty a file must have, the closest case to a
  // complete file.
  for (const Case& c : std::vector<Case>{{"missing", std::nullopt, 53}, {"short", testutil::lines(59, "x"), 62}}) {
    for (bool trap : {false, true}) {
      testutil::TempDir dir;
      if (c.content) testutil::write_file(dir / "SAT6B12", *c.content);
      rt::Headless h(dir.path());
      int trapped = 0;
      testtwo::TextTable table{};
      const rt::Outcome out = h.run([&](rt::System& sys) {
        if (trap)
          sys.set_error_trap([&](rt::System&, const rt::Error& e) {
            trapped = e.number;
            return rt::TrapAction::kEnd;
          });
        // A missing or short file does not come back as false, as an empty one does. It raises a
        // runtime error, which goes to the trap if one is set and otherwise ends the run as fatal.
        testtwo::read_question_file(sys, 1, "6B", 12, table);
      });
      const std::string what = std::string(c.what) + (trap ? ", with a trap" : ", without one");
      if (trap) {
        EXPECT_EQ(out.kind, Kind::kEnded) << what;
        EXPECT_EQ(trapped, c.number) << what;
      } else {
        EXPECT_EQ(out.kind, Kind::kFatal) << what;
        EXPECT_EQ(out.error.number, c.number) << what;
        EXPECT_EQ(out.error.file, "SAT6B12") << what;
      }
    }
  }
}

}  // namespace

namespace {

// Enter goes no further on the last page of a walk: row 25 names Esc there,
// and only there, in both walks of both programs.
TEST(WalkKeys, TheLastPageNamesEsc) {
  const std::string last = "   The last page:  [Esc] Back to the list";
  struct Case {
    const Program* p;
    std::string walk;
    std::map<int, std::string> answers;
    // Two for each question in the walk; the second case also has a wrong answer, which adds
    // nothing to the S walk.
    int pages;
  };
  const Case cases[] = {
      {&kVerbal, "W", {{3, wrong(testtwo::verbal(), 3)}, {47, wrong(testtwo::verbal(), 47)}}, 4},
      {&kVerbal, "S", {{5, "P"}, {9, wrong(testtwo::verbal(), 9)}}, 2},
      {&kMath, "W", {{36, wrong(testtwo::math(), 36)}}, 2},
      {&kMath, "S", {{2, "-"}, {40, "P"}, {7, wrong(testtwo::math(), 7)}}, 4},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.p->name) + " " + c.walk;
    Session run(*c.p, c.answers);
    run.keys(kToIncorrect).keys({c.walk});
    // One Enter fewer than there are pages leads exactly to the last page. The keys after it go
    // back a page, on again, try one Enter too many and leave with Esc.
    for (int i = 1; i < c.pages; ++i) run.h.key(kEnter);
    run.keys({kUp, kEnter, kEnter, kEsc});
    EXPECT_EQ(run.run().kind, Kind::kIdle) << what;
    const auto& at = run.h.screens_at_keys();
    const std::size_t first = kToIncorrect.size() + 1;
    // at() checks the index, so a run that ended early fails with an exception instead of reading
    // past the recorded screens.
    for (int i = 0; i < c.pages - 1; ++i) EXPECT_EQ(trimmed(at.at(first + i), 25), "") << what << ", page " << i + 1;
    const rt::Screen& end = at.at(first + c.pages - 1);
    EXPECT_EQ(trimmed(end, 25), last) << what;
    // The expected text includes its three leading blanks, so its length is also the column of its
    // last character.
    expect_colour(end, 25, 4, static_cast<int>(last.size()), 11, 0, what);
    EXPECT_EQ(trimmed(end, 24), "   " + kLegend) << what << ": row 24 as on every page";
    EXPECT_EQ(trimmed(at.at(first + c.pages), 25), "") << what << ": back a page";
    EXPECT_EQ(trimmed(at.at(first + c.pages + 1), 25), last) << what << ": on again";
    EXPECT_EQ(error_tones(run.h), 1) << what << ": Enter on the last page";
    EXPECT_TRUE(on_incorrect(run.h.screen())) << what;
  }
}

}  // namespace
