// The clock file's save under faults (in-process, through faultfs.c): it is
// saved as the answer file is, so a full disk or a folder that cannot be
// written at its save gets the error screen of a save, which says what
// could not be saved, and a key tries again.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "exam/fixture.h"
#include "faultfs.h"
#include "runtime/errors.h"
#include "testtwo/clock_file.h"

namespace {

using examtest::ExamRun;
using examtest::kEsc;

TEST(ClockFileFaults, AFailedSaveIsToldAndTheRetrySavesIt) {
  struct Case {
    int err;
    int number;
    std::string what;
    std::string then;
  };
  const Case cases[] = {
      {ENOSPC, 61, "The disk is full: the time left cannot be saved in T6A.CLK.",
       "Make room on the disk, then press a key to try again."},
      {EACCES, 70, "Permission denied: the time left cannot be saved in T6A.CLK.",
       "Make the folder writable, then press a key to try again."},
  };
  for (const Case& c : cases) {
    bool found = false;
    // The first operation of the clock file's first save: the one after B.
    for (long n = 1; n < 100 && !found; ++n) {
      ExamRun run(testtwo::pair_6a());
      run.testing().h().key("B").key(" ").key(kEsc).key("y");
      faultfs_arm(run.answer_path().parent_path().c_str(), n, c.err);
      const rt::Outcome out = run.run();
      const char* op = nullptr;
      const char* name = nullptr;
      faultfs_hit(&op, &name);
      const std::string hit = name ? name : "";
      faultfs_disarm();
      if (!hit.starts_with(".T6A.CLK.")) continue;
      found = true;
      SCOPED_TRACE(std::string(op) + " " + hit);
      EXPECT_EQ(out.started, "HUB6");
      const auto& at = run.h().screens_at_keys();
      ASSERT_EQ(at.size(), 6u);
      const rt::Screen& error = at[3];
      EXPECT_EQ(error.text_at(12, 22, 5), "Error");
      EXPECT_EQ(error.text_at(12, 47, 3), " " + std::to_string(c.number));
      EXPECT_EQ(error.text_at(15, 12, static_cast<int>(c.what.size())), c.what);
      EXPECT_EQ(error.text_at(16, 12, 6), "File: ");
      EXPECT_NE(error.row_text(16).find("T6A.CLK"), std::string::npos);
      EXPECT_EQ(error.text_at(18, 12, static_cast<int>(c.then.size())), c.then);
      EXPECT_EQ(error.text_at(19, 12, 53), "Esc leaves; the answers already in the file are kept.");
      // The retry went through: back at the question, both files saved.
      EXPECT_EQ(at[4].text_at(1, 21, 11), "QUESTION 1 ");
      EXPECT_EQ(run.answers().at(0), "B");
      const auto state = testtwo::clock_file::read(run.answer_path().parent_path(), "6A", {1, 2});
      ASSERT_TRUE(state.has_value());
      EXPECT_EQ(state->seconds_left.count(1), 1u);
      for (const auto& e : std::filesystem::directory_iterator(run.answer_path().parent_path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
    EXPECT_TRUE(found) << c.number;
  }
}

}  // namespace
