// A full disk where the history is written: at an erase, and at the Y that
// lets Learning Mode replace timed answers; and at the first answer of a
// resumed sitting, which keeps nothing in the history. An erase, and
// Learning Mode, wait until the history holds the answers; once there is
// room again, they reach HISTORY and no answer is lost.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exam/fixture.h"
#include "faultfs.h"
#include "testtwo/history.h"
#include "workfolder.h"

namespace {

namespace fs = std::filesystem;
namespace history = testtwo::history;
using examtest::ExamRun;
using Records = std::vector<std::string>;

bool holds(const rt::Screen& s, int row, std::string_view text) {
  return s.row_text(row).find(text) != std::string::npos;
}

Records records_of(const std::string& file) {
  Records out;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    out.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

const std::string kOld = reliability::answer_file(80, {{10, 'C'}, {50, 'E'}, {80, 'P'}});

// The run with the folder's disk full from the start; a respond step may
// make room again (faultfs_room).
rt::Outcome run_on_a_full_disk(ExamRun& run, const fs::path& dir) {
  faultfs_arm(dir.c_str(), LONG_MAX, ENOSPC);
  faultfs_full();
  const rt::Outcome out = run.run();
  faultfs_disarm();
  return out;
}

std::vector<std::string> hidden_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".")) out.push_back(e.path().filename().string());
  return out;
}

// How the run goes on after the first answer: the next answer's save, or
// the save of the way out.
struct Row {
  const char* name;
  bool second_answer;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class DiskFullAtTheFirstAnswer : public testing::TestWithParam<Row> {};

TEST_P(DiskFullAtTheFirstAnswer, ThenRoomAgainTheAnswersAreSavedAndTheSittingGoesOn) {
  const Row& row = GetParam();
  ExamRun run(testtwo::pair_6a(), kOld);
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  const fs::path dir = run.answer_path().parent_path();
  std::vector<int> errors;
  std::optional<std::size_t> kept_while_full;
  run.h().respond([&](const rt::Screen& s) -> std::string {
    if (holds(s, 12, "Error") && holds(s, 24, "Hit any key")) {
      errors.push_back(std::stoi(s.row_text(12).substr(45)));
      kept_while_full = history::read(dir).size();
      faultfs_room();  // the student frees space, then the key tries again
      return " ";
    }
    if (holds(s, 24, "Quit to main menu [Y/N]? ")) return "Y";
    if (holds(s, 5, "[A]   Take test")) return "A";
    if (holds(s, 4, "[A] Testing Mode")) return "A";
    if (s.text_at(1, 21, 9) == "QUESTION ") {
      const int q = std::stoi(s.text_at(1, 29, 3));
      const bool answered = holds(s, 24, "Last passed");
      if (q == 1) return answered ? (row.second_answer ? "\r" : examtest::kEsc) : "B";
      if (q == 2) return answered ? examtest::kEsc : "D";
    }
    return "";
  });
  const rt::Outcome out = run_on_a_full_disk(run, dir);

  EXPECT_EQ(out.started, "HUB6") << row.name;
  // The answer's save met the full disk: error 61, tried again after the key.
  EXPECT_EQ(errors, std::vector<int>{61}) << row.name;
  EXPECT_EQ(kept_while_full, 0u) << row.name << ": nothing was written while the disk was full";
  Records want = records_of(kOld);
  want[0] = "B";
  if (row.second_answer) want[1] = "D";
  EXPECT_EQ(run.answers(), want) << row.name;
  // Testing Mode over the stored answers goes on with the same attempt:
  // nothing of it is appended.
  EXPECT_TRUE(history::read(dir).empty()) << row.name;
  EXPECT_TRUE(hidden_files(dir).empty()) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, DiskFullAtTheFirstAnswer,
                         testing::Values(Row{"KeptAtTheNextAnswer", true}, Row{"KeptAtTheWayOut", false}),
                         [](const testing::TestParamInfo<Row>& r) { return std::string(r.param.name); });

TEST(DiskFullAtAnErase, TheAnswersStayUntilTheHistoryHoldsThem) {
  ExamRun run(testtwo::pair_6a(), kOld);
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  const fs::path dir = run.answer_path().parent_path();
  std::optional<std::string> row25;
  std::optional<std::string> file_then;
  bool erased = false;
  std::string row25_after = "not seen";
  run.h().respond([&](const rt::Screen& s) -> std::string {
    if (holds(s, 24, "Quit to main menu [Y/N]? ")) return "Y";
    if (holds(s, 24, "Erase the answers of Sections 1 and 2 [Y/N]? ")) return "Y";
    if (holds(s, 7, "[B]   Erase existing answers")) {
      if (!holds(s, 25, "HISTORY")) return "B";
      // Refused: the row says why and the file still holds the answers.
      row25 = examtest::trimmed(s, 25);
      file_then = testutil::read_file(run.answer_path());
      faultfs_room();
      return "B";
    }
    if (holds(s, 5, "[A]   Take test") && holds(s, 7, "[Esc] Quit to main menu")) {
      erased = true;
      row25_after = examtest::trimmed(s, 25);
      return examtest::kEsc;
    }
    return "";
  });
  const rt::Outcome out = run_on_a_full_disk(run, dir);

  EXPECT_EQ(out.started, "HUB6");
  EXPECT_EQ(row25, " HISTORY cannot be written (the disk is full): the answers are not erased.");
  EXPECT_EQ(file_then, kOld);
  EXPECT_TRUE(erased);
  EXPECT_EQ(row25_after, "") << "the words of the refusal go with the erase";
  EXPECT_EQ(run.answers(), Records(80, "-"));
  const std::vector<history::Attempt> all = history::read(dir);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].answers, records_of(kOld));
  EXPECT_TRUE(hidden_files(dir).empty());
}

TEST(DiskFullAtLearningModesQuestion, TheTimedAnswersStayUntilTheHistoryHoldsThem) {
  ExamRun run(testtwo::pair_6a(), kOld);
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  const fs::path dir = run.answer_path().parent_path();
  std::optional<std::string> row25;
  std::optional<std::string> file_then;
  bool at_question = false;
  run.h().respond([&](const rt::Screen& s) -> std::string {
    if (holds(s, 24, "Quit to main menu [Y/N]? ")) return "Y";
    if (holds(s, 25, "Learning Mode replaces the timed answers in T6A")) return "Y";
    if (holds(s, 4, "[A] Testing Mode")) {
      if (!holds(s, 25, "HISTORY")) return "B";
      // Refused: the row says why, the file still holds the answers, and
      // the mode screen stays.
      row25 = examtest::trimmed(s, 25);
      file_then = testutil::read_file(run.answer_path());
      faultfs_room();
      return "B";
    }
    if (holds(s, 5, "[A]   Take test")) return "A";
    if (s.text_at(1, 21, 11) == "QUESTION 1 ") {
      at_question = true;
      return examtest::kEsc;
    }
    return "";
  });
  const rt::Outcome out = run_on_a_full_disk(run, dir);

  EXPECT_EQ(out.started, "HUB6");
  EXPECT_EQ(row25, " HISTORY cannot be written (the disk is full): the answers are not replaced.");
  EXPECT_EQ(file_then, kOld);
  EXPECT_TRUE(at_question) << "with room again, Y went on into Learning Mode";
  EXPECT_EQ(run.answers(), records_of(kOld)) << "nothing answered yet";
  const std::vector<history::Attempt> all = history::read(dir);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].answers, records_of(kOld));
  EXPECT_TRUE(hidden_files(dir).empty());
}

}  // namespace
