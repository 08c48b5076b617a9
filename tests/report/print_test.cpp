// Ctrl-P on the four screens of REVIEW61 and REVIEW62: the screen as it
// stands saved as plain text in the working folder, and row 25 saying where.
#include "review/print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "review/analysis.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/scoring.h"

namespace {

namespace fs = std::filesystem;

// Verbal question 1 answered wrong, all else unanswered: every screen has
// something on it, the list of incorrect answers included.
void answer_files(const testutil::TempDir& dir) {
  std::string t6a = test_two::k6A.key_letter(1) == 'A' ? "B\r\n" : "A\r\n";
  t6a += testutil::lines(79, "-");
  testutil::write_file(dir / "T6A", t6a);
  testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
}

std::vector<fs::path> saved(const testutil::TempDir& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("SCREEN-")) out.push_back(e.path());
  return out;
}

// The text a screen gives: rows of UTF-8, trailing blanks dropped.
std::string expected_text(const rt::Screen& s) { return review::screen_as_text(s); }

TEST(Print, CtrlPSavesEachOfTheFourScreensAndSaysWhereOnRow25) {
  const std::pair<const testtwo::Subject*, const char*> programs[] = {{&testtwo::verbal(), "REVIEW61"},
                                                                      {&testtwo::math(), "REVIEW62"}};
  const char* pages[] = {"reminder", "summary", "skill areas", "incorrect answers"};
  for (const auto& entry : programs) {
    const testtwo::Subject* subject = entry.first;
    const char* program = entry.second;
    for (int page = 0; page < 4; ++page) {
      // Math has nothing answered incorrectly: Enter on its skill areas leaves.
      if (page == 3 && subject == &testtwo::math()) continue;
      const std::string what = std::string(program) + ", " + pages[page];
      testutil::TempDir dir;
      answer_files(dir);
      rt::Headless h(dir.path());
      for (int n = 0; n < page; ++n) h.key("\r");
      h.key(std::string(review::kPrintKey));
      EXPECT_EQ(h.run([&](rt::System& sys) { review::run_analysis(sys, *subject); }, program).kind,
                rt::Outcome::Kind::kIdle)
          << what;
      const rt::Screen& before = h.screens_at_keys().back();
      const std::vector<fs::path> files = saved(dir);
      ASSERT_EQ(files.size(), 1u) << what;
      const std::string name = files[0].filename().string();
      EXPECT_EQ(testutil::read_file(files[0]), expected_text(before)) << what;
      EXPECT_NE(testutil::read_file(files[0]).find(page == 0 ? "REMEMBER" : " Your Score Analysis"), std::string::npos)
          << what;
      // Rows 1-24 as they were; row 25 names the file, in the legend colours.
      for (int r = 1; r <= 24; ++r) EXPECT_EQ(h.screen().row_text(r), before.row_text(r)) << what << ", row " << r;
      const std::string message = "[Ctrl-P] Screen saved to " + name + " in the working folder";
      EXPECT_EQ(h.screen().text_at(25, 4, static_cast<int>(message.size())), message) << what;
      EXPECT_EQ(h.screen().cell(25, 4).fg, rt::kLightCyan) << what;
      EXPECT_TRUE(h.sounds().empty()) << what;
    }
  }
}

TEST(Print, ASecondPrintGetsAFileOfItsOwn) {
  testutil::TempDir dir;
  answer_files(dir);
  rt::Headless h(dir.path());
  h.key("\r").key(std::string(review::kPrintKey)).key("\r").key(std::string(review::kPrintKey));
  h.run([&](rt::System& sys) { review::run_analysis(sys, testtwo::verbal()); }, "REVIEW61");
  const std::vector<fs::path> files = saved(dir);
  ASSERT_EQ(files.size(), 2u);
  const std::string a = testutil::read_file(files[0]), b = testutil::read_file(files[1]);
  EXPECT_NE(a, b);  // the summary and the skill areas
}

TEST(Print, AFolderThatTakesNoFileGivesTheReasonAndTheErrorTone) {
  // The reminder reads no file: its folder may be gone (even root cannot
  // write there).
  testutil::TempDir dir;
  rt::Headless h(dir / "gone");
  h.key(std::string(review::kPrintKey));
  h.run([&](rt::System& sys) { review::run_analysis(sys, testtwo::verbal()); }, "REVIEW61");
  EXPECT_EQ(h.screen().text_at(25, 4, 62), "[Ctrl-P] Could not save the screen: No such file or directory ");
  ASSERT_EQ(h.sounds().size(), 1u);
  EXPECT_EQ(h.sounds()[0].hz, 100);
}

TEST(Print, FileNamesCarryTheDateAndNeverReplaceAFile) {
  testutil::TempDir dir;
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 24, t.tm_hour = 9, t.tm_min = 35, t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  EXPECT_EQ(review::print_file_name(dir.path(), when), "SCREEN-2026-12-24-0935.TXT");
  testutil::write_file(dir / "SCREEN-2026-12-24-0935.TXT", "x");
  EXPECT_EQ(review::print_file_name(dir.path(), when), "SCREEN-2026-12-24-0935-2.TXT");
}

}  // namespace
