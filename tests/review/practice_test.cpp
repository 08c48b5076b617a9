// Practice runs of REVIEW61 and REVIEW62, headless, with the test module's
// practice entry point as the programs pass it: P and R on the
// incorrect-answers screen, P and an area's number on the skill-areas
// screen; the Learning-Mode screens at a question, the summary, the line in
// HISTORY and its "up from", the analysis page back as it was, and the
// answer and clock files never written.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exam/module.h"
#include "facts/test_two.h"
#include "review/analysis.h"
#include "review/folder.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/history.h"
#include "testtwo/question_file.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace {

using Kind = rt::Outcome::Kind;
using testtwo::Subject;
using Records = std::vector<std::string>;
namespace history = testtwo::history;

const std::string kEnter = "\r";
const std::string kEsc = "\x1B";
const std::vector<std::string> kToSkills = {kEnter, kEnter};
const std::vector<std::string> kToIncorrect = {kEnter, kEnter, kEnter};
const std::string kIndent(15, ' ');

using review_test::Folder;
using review_test::group_file;
using review_test::join;
using review_test::kMath;
using review_test::kVerbal;
using review_test::Program;
using review_test::text_line;
using review_test::wrong;

// The names of the folder's files that were written, made or moved in.
class WriteLog {
 public:
  explicit WriteLog(const std::filesystem::path& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO);
  }
  ~WriteLog() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriteLog(const WriteLog&) = delete;
  WriteLog& operator=(const WriteLog&) = delete;
  bool ok() const { return fd_ >= 0; }
  std::set<std::string> written() {
    alignas(inotify_event) char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        if (ev->len > 0) names_.insert(ev->name);
        p += sizeof(inotify_event) + ev->len;
      }
    }
    return names_;
  }

 private:
  int fd_ = -1;
  std::set<std::string> names_;
};

struct Session {
  const Program& p;
  Folder folder;
  rt::Headless h;
  Session(const Program& program, const std::map<int, std::string>& answers)
      : p(program), folder(program, answers, review_test::With::kModuleFilesToo), h(folder.dir.path()) {}
  Session& keys(const std::vector<std::string>& ks) {
    for (const auto& k : ks) h.key(k);
    return *this;
  }
  rt::Outcome run() {
    return h.run([&](rt::System& sys) { review::run_analysis(sys, *p.subject, exam::practise); }, p.name);
  }
};

std::string trimmed(const rt::Screen& s, int r) {
  std::string row = s.row_text(r);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The question a screen of the test module shows: "6A 2" by its header's
// section and its title's number, or "" for another screen.
std::string question_on(const rt::Screen& s) {
  if (s.text_at(1, 21, 9) != "QUESTION ") return "";
  const std::string header = trimmed(s, 1);
  const int section = header.back() - '0';
  const int shown = std::stoi(s.text_at(1, 30, 3));
  for (const test_two::Pair& pair : test_two::kPairs)
    for (std::size_t i = 0; i < 2; ++i)
      if (pair.sections[i].number == section)
        return std::string(pair.code) + " " + std::to_string(shown + (i == 1 ? pair.first_section_last() : 0));
  return "?";
}

// The questions shown in turn, each once, over the screens at the keys.
std::vector<std::string> questions_shown(const rt::Headless& h) {
  std::vector<std::string> out;
  for (const rt::Screen& s : h.screens_at_keys())
    if (const std::string q = question_on(s); !q.empty() && (out.empty() || out.back() != q)) out.push_back(q);
  return out;
}

bool on_summary(const rt::Screen& s) { return s.text_at(3, 31, 16) == "PRACTICE SUMMARY"; }

// The count on the summary's row of that label.
int summary_count(const rt::Screen& s, const std::string& label) {
  for (int r = 6; r <= 20; ++r)
    if (s.text_at(r, 22, static_cast<int>(label.size())) == label) return std::stoi(s.text_at(r, 50, 8));
  return -1;
}

void expect_colour(const rt::Screen& s, int row, int from, int to, int fg, int bg, const std::string& what) {
  for (int c = from; c <= to; ++c) {
    EXPECT_EQ(s.cell(row, c).fg, fg) << what << ", row " << row << " column " << c;
    EXPECT_EQ(s.cell(row, c).bg, bg) << what << ", row " << row << " column " << c;
  }
}

std::vector<std::string> history_lines(const Folder& f) {
  std::vector<std::string> out;
  const std::string all = testutil::read_file(f.dir / "HISTORY");
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\n', at);
    out.push_back(all.substr(at, end - at));
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return out;
}

// ---- From the incorrect-answers screen ----

// P: the missed questions of both sections in the listed order, each on
// Learning Mode's screens; the summary; Enter back to the list as it was;
// the answer and clock files never written, only HISTORY.
TEST(PracticeMissed, TheListedQuestionsOnLearningScreensThenTheSummaryAndBack) {
  const Subject& s = testtwo::verbal();
  // Analysis numbers 2 and 48 (6B question 3) wrong, 5 passed.
  Session run(kVerbal, {{2, wrong(s, 2)}, {48, wrong(s, 48)}, {5, "P"}});
  const std::map<std::string, std::string> before = run.folder.students_files();
  WriteLog writes(run.folder.dir.path());
  ASSERT_TRUE(writes.ok());
  const std::string key2(testtwo::key_letter(s, 2)), key48(testtwo::key_letter(s, 48));
  // 2: right at once; 48: wrong, then declined retry.
  run.keys(kToIncorrect).keys({"P", key2, "x", kEnter, wrong(s, 48), "x", "N", kEnter, kEnter});
  EXPECT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h.screens_at_keys();
  ASSERT_EQ(at.size(), 12u);
  const rt::Screen list = at[3];
  ASSERT_EQ(list.text_at(3, 25, 30), "QUESTIONS ANSWERED INCORRECTLY");
  EXPECT_EQ(questions_shown(run.h), (std::vector<std::string>{"6A 2", "6B 3"}));

  // The question screen as Learning Mode shows it: header, title, lead and
  // choices, the keys on row 25 without the overview.
  const rt::Screen& q = at[4];
  EXPECT_EQ(q.text_at(1, 55, 22), " Test Two:  Section 1 ");
  expect_colour(q, 1, 55, 76, 0, 11, "header");
  EXPECT_EQ(trimmed(q, 7), kIndent + "Lead of 6A 2");
  EXPECT_EQ(trimmed(q, 8), kIndent + "(A) choice of 6A 2");
  EXPECT_EQ(trimmed(q, 18), kIndent + "(P) Pass");
  EXPECT_EQ(trimmed(q, 25), " [F1] or [R] Directions  [M] Mark  [X] Strike out");
  expect_colour(q, 25, 2, 49, 11, 0, "keys");
  // The feedback, then the tutoring screen with the correct answer.
  EXPECT_EQ(at[5].text_at(22, 16, 12), "(" + key2 + ") Correct!");
  EXPECT_EQ(trimmed(at[5], 24), kIndent + "Hit any key to continue ... ...");
  EXPECT_EQ(trimmed(at[6], 24), " [\x11\xC4\xD9] Next question" + std::string(42, ' ') + "Practice: 1 of 2");
  // The second: wrong, the hint and the retry declined.
  EXPECT_EQ(at[8].text_at(22, 16, 10), "(" + wrong(s, 48) + ") Wrong.");
  EXPECT_EQ(trimmed(at[9], 24), kIndent + "Try this question again [Y/N]?  N");
  EXPECT_EQ(trimmed(at[10], 24), " [\x11\xC4\xD9] The summary" + std::string(44, ' ') + "Practice: 2 of 2");

  const rt::Screen& sum = at[11];
  ASSERT_TRUE(on_summary(sum));
  EXPECT_EQ(trimmed(sum, 5), std::string(23, ' ') + "The questions answered incorrectly");
  EXPECT_EQ(summary_count(sum, "Questions in the run"), 2);
  EXPECT_EQ(summary_count(sum, "Right at the first try"), 1);
  EXPECT_EQ(summary_count(sum, "Right after a hint"), 0);
  EXPECT_EQ(summary_count(sum, "Shown (no right answer)"), 1);
  EXPECT_EQ(summary_count(sum, "Not finished (ended early)"), -1);
  EXPECT_EQ(trimmed(sum, 17), std::string(25, ' ') + "1 of 2 right at the first try.");
  expect_colour(sum, 17, 26, 55, 11, 0, "the first-try line");
  EXPECT_EQ(trimmed(sum, 24), "   [\x11\xC4\xD9] Back to the analysis");

  EXPECT_EQ(run.folder.students_files(), before);
  EXPECT_EQ(writes.written(), (std::set<std::string>{"HISTORY"}));

  // Enter: the list again, every cell and colour as it was.
  const rt::Screen& back = run.h.screen();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(back.row_text(r), list.row_text(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(back.cell(r, c).fg, list.cell(r, c).fg) << r << ", " << c;
  }
}

// R: the missed and the passed or unanswered, in the listed order; Esc and
// Y at the first question end the run at the summary, not the program.
TEST(PracticeMissed, RTakesThePassedTooAndEscYEndsTheRunEarly) {
  const Subject& m = testtwo::math();
  Session run(kMath, {{3, wrong(m, 3)}, {1, "-"}, {40, "P"}, {50, wrong(m, 50)}});
  run.keys(kToIncorrect).keys({"R", kEsc, "Y"});
  EXPECT_EQ(run.run().kind, Kind::kIdle);
  EXPECT_EQ(questions_shown(run.h), (std::vector<std::string>{"6A 46"}));
  const rt::Screen& sum = run.h.screen();
  ASSERT_TRUE(on_summary(sum));
  EXPECT_EQ(summary_count(sum, "Questions in the run"), 4);
  EXPECT_EQ(summary_count(sum, "Right at the first try"), 0);
  EXPECT_EQ(summary_count(sum, "Shown (no right answer)"), 0);
  EXPECT_EQ(summary_count(sum, "Not finished (ended early)"), 4);
  const std::vector<std::string> lines = history_lines(run.folder);
  ASSERT_EQ(lines.size(), 1u);
  const std::optional<history::Practice> p = history::parse_practice(lines[0]);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->subject, "math");
  // Analysis numbers 1, 3, 40 and 50: section 2's 1 and 3, section 5's 5 and 15.
  EXPECT_EQ(p->items, (std::vector<testtwo::practice::Item>{{"6A", 46}, {"6A", 48}, {"6B", 45}, {"6B", 55}}));
}

// The practice line in HISTORY, and a second run of the same questions says
// how it compares.
TEST(PracticeMissed, HistoryKeepsEachRunAndTheSecondSaysUpFrom) {
  const Subject& s = testtwo::verbal();
  Session run(kVerbal, {{2, wrong(s, 2)}, {48, wrong(s, 48)}});
  const std::string key2(testtwo::key_letter(s, 2)), key48(testtwo::key_letter(s, 48));
  // First run: 2 passed, 48 right after a hint. Second: both right at once.
  run.keys(kToIncorrect)
      .keys({"P", "P", kEnter, wrong(s, 48), "x", "Y", key48, "x", kEnter, kEnter})
      .keys({"P", key2, "x", kEnter, key48, "x", kEnter});
  EXPECT_EQ(run.run().kind, Kind::kIdle);
  const rt::Screen& sum = run.h.screen();
  ASSERT_TRUE(on_summary(sum));
  EXPECT_EQ(summary_count(sum, "Right at the first try"), 2);
  EXPECT_EQ(trimmed(sum, 17), std::string(19, ' ') + "2 of 2 right at the first try, up from 0.");
  const std::vector<std::string> lines = history_lines(run.folder);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_EQ(l.substr(0, 9), "practice ");
  const auto first = history::parse_practice(lines[0]), second = history::parse_practice(lines[1]);
  ASSERT_TRUE(first && second);
  using E = testtwo::practice::Ended;
  EXPECT_EQ(first->ended, (std::vector<E>{E::kShown, E::kAfterHint}));
  EXPECT_EQ(second->ended, (std::vector<E>{E::kFirstTry, E::kFirstTry}));
  EXPECT_EQ(first->items, (std::vector<testtwo::practice::Item>{{"6A", 2}, {"6B", 3}}));
  // The history of attempts reads past them without counting them damaged.
  EXPECT_EQ(history::for_each(run.folder.dir.path(), [](history::Attempt&&) { return true; }).skipped, 0);
}

// F1 twice at a question of a practice run: the keys page names only the
// keys the run has, and what Esc and Enter do there.
TEST(PracticeKeys, TheKeysPageNamesOnlyThePracticesKeys) {
  const Subject& s = testtwo::verbal();
  Session run(kVerbal, {{2, wrong(s, 2)}});
  const test_two::Block& first = test_two::k6A.blocks[0];
  testutil::write_file(run.folder.dir / ("MESS6A" + std::to_string(first.directions)),
                       "1\r\npage one\r\n" + testutil::lines(8, ""));
  // The block's directions before its first question of the run, then F1
  // (page one) and F1 (the keys).
  const std::string f1(rt::key::kF1Key);
  run.keys(kToIncorrect).keys({"P", " ", f1, f1, kEnter, kEsc, "Y"});
  EXPECT_EQ(run.run().kind, Kind::kIdle);
  const auto& at = run.h.screens_at_keys();
  const rt::Screen* keys = nullptr;
  for (const rt::Screen& screen : at)
    if (screen.text_at(3, 16, 31) == "THE KEYS OF THE QUESTION SCREEN") keys = &screen;
  ASSERT_NE(keys, nullptr);
  std::vector<std::string> rows;
  for (int r = 5; r <= 20; ++r)
    if (!trimmed(*keys, r).empty()) rows.push_back(trimmed(*keys, r).substr(15));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "A-E          Answer",
                      "P            Pass the question",
                      "M            Mark the question, or unmark it",
                      "X, then A-E  Strike out that choice, or restore it",
                      "F1 or R      The directions again; F1 on their pages: this page",
                      "Esc          End the practice: its summary",
                      "After answering:",
                      "Enter        The next question of the practice",
                  }));
}

// ---- From the skill-areas screen ----

// The analysis numbers of an area, in the listed order.
std::vector<int> area_numbers(const Subject& s, int area) {
  std::vector<int> out;
  for (int j = 1; j <= s.questions; ++j)
    if (testtwo::area_code(s.codes, j) == area) out.push_back(j);
  return out;
}

std::string shown_as(const Subject& s, int j) {
  const testtwo::Place p = testtwo::place_of(s, j);
  return std::string(p.pair_code) + " " + std::to_string(p.pair_wide);
}

TEST(PracticeArea, EveryQuestionOfTheAreaTheMissedFirst) {
  for (const Program* prog : {&kVerbal, &kMath}) {
    const Subject& s = *prog->subject;
    // The area with the most questions across both sections.
    int area = 1;
    for (int k = 1; k <= s.areas; ++k)
      if (area_numbers(s, k).size() > area_numbers(s, area).size()) area = k;
    const std::vector<int> all = area_numbers(s, area);
    ASSERT_GE(all.size(), 4u);
    // The last one wrong, the third passed: they come first.
    Session run(*prog, {{all.back(), wrong(s, all.back())}, {all[2], "P"}});
    run.keys(kToSkills).keys({"P"});
    for (char d : std::to_string(area)) run.keys({std::string(1, d)});
    run.keys({kEnter});
    for (std::size_t i = 0; i < all.size(); ++i) run.keys({"P", kEnter});
    run.keys({kEnter});
    EXPECT_EQ(run.run().kind, Kind::kIdle) << prog->name;
    const auto& at = run.h.screens_at_keys();
    std::vector<std::string> want = {shown_as(s, all[2]), shown_as(s, all.back())};
    for (int j : all)
      if (j != all[2] && j != all.back()) want.push_back(shown_as(s, j));
    EXPECT_EQ(questions_shown(run.h), want) << prog->name;
    ASSERT_TRUE(on_summary(at.back())) << prog->name;
    EXPECT_EQ(summary_count(at.back(), "Shown (no right answer)"), static_cast<int>(all.size())) << prog->name;
    // Enter: the skill areas as they were.
    const rt::Screen& skills = at[2];
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(run.h.screen().row_text(r), skills.row_text(r)) << prog->name << r;
  }
}

TEST(PracticeArea, RowTwentyFiveAsksAndEscOrABadNumberStartNoRun) {
  Session run(kVerbal, {});
  run.keys(kToSkills).keys({"P", "1", kEsc, "P", "1", "7", kEnter, "P", "0", kEnter, "X"});
  run.run();
  const auto& at = run.h.screens_at_keys();
  ASSERT_EQ(at.size(), 13u);
  const rt::Screen& asking = at[4];
  EXPECT_EQ(trimmed(asking, 25), "   Practise which skill area (1-16)? 1");
  expect_colour(asking, 25, 4, 37, 11, 0, "the question");
  expect_colour(asking, 25, 38, 39, 0, 11, "the number typed");
  EXPECT_EQ(trimmed(at[5], 25), "   [Ctrl-P] Print screen  [P] Practise a skill area");
  EXPECT_EQ(trimmed(at[9], 25), "   There is no skill area 17 here: type 1 to 16.");
  EXPECT_EQ(at[9].text_at(2, 20, 11), "SKILL AREAS");
  EXPECT_EQ(trimmed(at[12], 25), "   There is no skill area 0 here: type 1 to 16.");
  EXPECT_FALSE(std::filesystem::exists(run.folder.dir / "HISTORY"));
}

// Without a practice runner (a caller that passes none), the keys give the
// error tone and nothing else.
TEST(PracticeKeys, WithoutARunnerTheyOnlySoundTheErrorTone) {
  Folder f(kVerbal, {{2, wrong(testtwo::verbal(), 2)}});
  rt::Headless h(f.dir.path());
  for (const std::string& k : {kEnter, kEnter, std::string("P"), kEnter, std::string("P"), std::string("R")}) h.key(k);
  h.run([](rt::System& sys) { review::run_analysis(sys, testtwo::verbal()); }, "REVIEW61");
  EXPECT_EQ(h.screen().text_at(3, 25, 30), "QUESTIONS ANSWERED INCORRECTLY");
  int tones = 0;
  for (const rt::Sound& snd : h.sounds()) tones += !snd.beep && snd.hz == 100;
  EXPECT_EQ(tones, 3);
}

}  // namespace
