// Walks Learning Mode through every question of the bundled Test Two, as a
// student would who first gives a wrong letter, asks to try again and then
// gives the right one, and checks that no screen on the way shows an empty
// lead line, choice, explanation, hint or solution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "exam/module.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/pairs.h"

namespace {

bool blank(const rt::Screen& s, int row, int col = 1, int len = 80) {
  return s.text_at(row, col, len).find_first_not_of(' ') == std::string::npos;
}

bool rows_blank(const rt::Screen& s, int from, int to) {
  for (int r = from; r <= to; ++r)
    if (!blank(s, r)) return false;
  return true;
}

// A text block with nothing in it but, perhaps, a letter marker at its start.
bool panel_empty(const rt::Screen& s, int from, int to) {
  bool marker = s.cell(from, 16).ch == '(' && s.cell(from, 18).ch == ')';
  return blank(s, from, marker ? 19 : 16, marker ? 37 : 40) && rows_blank(s, from + 1, to);
}

bool at(const rt::Screen& s, int row, int col, std::string_view text) {
  return s.text_at(row, col, static_cast<int>(text.size())) == text;
}

class Walk {
 public:
  explicit Walk(const testtwo::PairData& pair) : pair_(pair) {}

  // The next key for what the screen shows, and the checks of that screen.
  std::string respond(const rt::Screen& s) {
    if (at(s, 5, 25, "[A]   Take test")) return "A";
    if (at(s, 4, 16, "[A] Testing Mode (timed)")) return "B";
    if (at(s, 24, 16, "Try this question again [Y/N]? ")) {
      check_tutoring(s, /*right=*/false);
      return "Y";
    }
    if (at(s, 24, 16, "Leave this section [Y/N]? ")) return "Y";
    if (at(s, 24, 16, "Go to next section [Y/N]? ")) return "Y";
    if (at(s, 24, 16, "Hit any key to continue ... ...")) {
      if (at(s, 1, 21, "QUESTION")) check_feedback(s);
      return " ";
    }
    if (s.cell(24, 2).ch == '[' && s.cell(24, 3).ch == 27) {  // the navigation legend
      check_tutoring(s, /*right=*/true);
      return "\r";
    }
    if (at(s, 1, 21, "QUESTION") && at(s, 18, 16, "(P) Pass") && blank(s, 24)) return answer(s);
    return "";
  }

  const std::vector<std::string>& faults() const { return faults_; }
  const std::map<int, char>& first_letters() const { return first_; }
  int questions_seen() const { return static_cast<int>(first_.size()); }

 private:
  // Pair-wide number of the question on screen: the section from the
  // header, the in-section number from the title.
  int question(const rt::Screen& s) const {
    int in_section = std::atoi(s.text_at(1, 29, 4).c_str());
    bool second = s.text_at(1, 55, 25).find(std::to_string(pair_.second_section) + " ") != std::string::npos &&
                  s.text_at(1, 55, 25).find(std::to_string(pair_.first_section) + " ") == std::string::npos;
    return second ? pair_.first_section_last + in_section : in_section;
  }

  char key_of(int q) const { return pair_.answer_key[static_cast<std::size_t>(q - 1)]; }
  bool comparison(int q) const { return q >= pair_.restricted_first && q <= pair_.restricted_last; }
  bool verbal(int q) const { return q <= pair_.first_section_last; }

  void fault(int q, const std::string& what) {
    faults_.push_back(pair_.code.data() + std::string(" q") + std::to_string(q) + ": " + what);
  }

  std::string answer(const rt::Screen& s) {
    int q = question(s);
    current_ = q;
    if (rows_blank(s, 3, 7)) fault(q, "empty lead line");
    for (int i = 0; i < 5; ++i) {
      bool e_of_comparison = comparison(q) && i == 4;
      int row = 8 + 2 * i;
      bool empty = blank(s, row, 19, 37) && blank(s, row + 1, 16, 40);
      if (!e_of_comparison && (empty || s.cell(row, 17).ch != 'A' + i))
        fault(q, std::string("empty choice ") + static_cast<char>('A' + i));
    }
    if (!first_.count(q)) {
      // The first letter that is not the key and that the question accepts.
      char wrong = key_of(q) == 'A' ? 'B' : 'A';
      first_[q] = wrong;
      return std::string(1, wrong);
    }
    return std::string(1, key_of(q));
  }

  void check_feedback(const rt::Screen& s) {
    int q = current_;
    std::string wrong = std::string("(") + first_[q] + ") Wrong.";
    std::string right = std::string("(") + key_of(q) + ") Correct!";
    if (!at(s, 22, 16, wrong) && !at(s, 22, 16, right)) fault(q, "no feedback on row 22: " + s.row_text(22));
  }

  void check_tutoring(const rt::Screen& s, bool right) {
    int q = current_;
    if (rows_blank(s, 3, 7)) fault(q, "tutoring screen without its lead line");
    if (right && verbal(q)) {
      if (!at(s, 16, 16, "CORRECT ANSWER ") || panel_empty(s, 17, 22)) fault(q, "empty correct-answer explanation");
    } else if (right) {
      if (!at(s, 9, 16, "CORRECT ANSWER ") || panel_empty(s, 10, 14) || panel_empty(s, 15, 20))
        fault(q, "empty solution");
    } else {
      if (verbal(q) && (!at(s, 9, 16, "EXPLANATION OF INCORRECT ANSWER ") || panel_empty(s, 10, 15)))
        fault(q, "empty explanation of the wrong letter");
      if (!at(s, 16, 16, "HINT:") || panel_empty(s, 17, 22)) fault(q, "empty hint");
    }
  }

  const testtwo::PairData& pair_;
  int current_ = 0;
  std::map<int, char> first_;
  std::vector<std::string> faults_;
};

void walk(const testtwo::PairData& pair) {
  testutil::TempDir dir;
  for (const auto& f : std::filesystem::directory_iterator(TREVANIC_DATA_DIR))
    std::filesystem::copy_file(f.path(), dir / f.path().filename().string());

  Walk w(pair);
  rt::Headless h(dir.path());
  h.respond([&](const rt::Screen& s) { return w.respond(s); });
  auto out = h.run([&](rt::System& sys) { exam::run_module(sys, pair); });

  ASSERT_EQ(out.kind, rt::Outcome::Kind::kStarted) << "stopped at:\n" << h.screen().dump();
  EXPECT_EQ(out.started, "HUB6");
  EXPECT_EQ(w.questions_seen(), pair.question_count);
  for (const std::string& f : w.faults()) ADD_FAILURE() << f;

  // The answer file holds the first letter of every visit.
  std::string expected;
  for (const auto& [q, letter] : w.first_letters()) expected += std::string(1, letter) + "\r\n";
  EXPECT_EQ(testutil::read_file(dir / ("T" + std::string(pair.code))), expected);
}

TEST(ContentWalk, EveryQuestionOfSections1And2) { walk(testtwo::pair_6a()); }
TEST(ContentWalk, EveryQuestionOfSections4And5) { walk(testtwo::pair_6b()); }

}  // namespace
