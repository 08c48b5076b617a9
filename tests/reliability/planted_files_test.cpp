// The working folder tampered with, under the real programs in a real
// terminal: a link planted by another user in place of an answer file, and
// the folder removed while a test runs. Each row: the error screen says
// what happened and names the file or folder; a key ends the program with
// status 1 and the terminal as it was; nothing is written where it must
// not be.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/vtdriver.h"
#include "timed_run.h"
#include "workfolder.h"

namespace {

namespace fs = std::filesystem;
using reliability::program;
using reliability::WorkFolder;

const std::string kNotes = "the student's notes\n";

struct Row {
  const char* name;
  const char* program;
  bool needs_root;                                          // to give a link away
  std::function<void(WorkFolder&, const fs::path&)> plant;  // before the start; the second path holds the notes
  // While the program runs, from its first screen to the fault; empty: none.
  std::function<void(vt::Terminal&, WorkFolder&)> during;
  const char* error;                                                // what row 12 holds
  std::function<std::vector<std::string>(const WorkFolder&)> told;  // rows from 14 on, as far as given
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

void plant_link(const WorkFolder& f, const fs::path& notes, const std::string& name) {
  fs::remove(f / name);
  fs::create_symlink(notes / "notes", f / name);
  ASSERT_EQ(::lchown((f / name).c_str(), 65534, 65534), 0);
}

const Row kRows[] = {
    {"Exam6ALinkOfAnotherUser", "EXAM6A", true,
     [](WorkFolder& f, const fs::path& notes) { plant_link(f, notes, "T6A"); }, nullptr, "Error                     77",
     [](const WorkFolder& f) {
       return std::vector<std::string>{"", "T6A is a link owned by another user; it is not followed.",
                                       "File: " + (f / "T6A").string(), "", "The file it points to is left as it is."};
     }},
    {"Hub6LinkOfAnotherUser", "HUB6", true, [](WorkFolder& f, const fs::path& notes) { plant_link(f, notes, "T6B"); },
     nullptr, "Error 77 ",
     [](const WorkFolder&) {
       return std::vector<std::string>{"The answer file T6B is a link owned by another user.",
                                       "Start trevanic again to set it aside and begin with a fresh one."};
     }},
    {"Exam6AFolderRemovedAtAnAnswer", "EXAM6A", false, nullptr,
     [](vt::Terminal& t, WorkFolder& f) {
       ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
       t.type("a");
       ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode")) << t.screen_text();
       t.type("a");
       ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
       fs::remove_all(f.path());
       t.type("b");
     },
     "Error                     53",
     [](const WorkFolder& f) {
       return std::vector<std::string>{"",
                                       "The working folder has been removed while the test ran.",
                                       "Folder: " + f.path().string(),
                                       "",
                                       "The answers cannot be saved in T6A.",
                                       "Start trevanic again to set the folder up anew."};
     }},
};

class PlantedFiles : public testing::TestWithParam<Row> {};

TEST_P(PlantedFiles, TheErrorScreenTellsAndNothingIsWrittenThrough) {
  const Row& row = GetParam();
  if (row.needs_root && ::geteuid() != 0) GTEST_SKIP() << "only root can give a link away";
  WorkFolder f;
  testutil::TempDir notes;
  testutil::write_file(notes / "notes", kNotes);
  if (row.plant) row.plant(f, notes.path());
  if (HasFatalFailure()) return;

  vt::Terminal t({program(row.program)}, vt::Options().in(f.path()));
  if (row.during) row.during(t, f);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(t.wait_for([](const vt::Terminal& s) { return s.row_text(12).find("Error") != std::string::npos; }))
      << t.screen_text();
  t.settle();
  EXPECT_NE(t.row_text(12).find(row.error), std::string::npos) << t.screen_text();
  const std::vector<std::string> told = row.told(f);
  for (std::size_t i = 0; i < told.size(); ++i) {
    const int r = 14 + static_cast<int>(i);
    if (told[i].empty()) continue;
    EXPECT_EQ(t.text_at(r, 12, static_cast<int>(told[i].size())), told[i]) << t.screen_text();
  }
  t.type(" ");
  const auto status = t.wait_exit();
  ASSERT_TRUE(status.has_value()) << t.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now())) << vt::describe_modes(t.modes_now());
  EXPECT_FALSE(t.alternate_screen());

  EXPECT_EQ(testutil::read_file(notes / "notes"), kNotes);
  EXPECT_EQ(std::distance(fs::directory_iterator(notes.path()), {}), 1);
  if (row.plant) {
    EXPECT_TRUE(f.hidden_files().empty());
  } else {
    EXPECT_FALSE(fs::exists(f.path())) << "nothing made in the folder's place";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedFiles, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

}  // namespace
