// The score report against REVIEW61 and REVIEW62 run headless over the same
// answer files, and each format against its golden file.
#include "testtwo/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "review/analysis.h"
#include "runtime/headless.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;
namespace rp = testtwo::report;
using Records = std::vector<std::string>;

fs::path source_dir() {
  const char* dir = std::getenv("TREVANIC_SOURCE_DIR");
  return dir && *dir ? fs::path(dir) : fs::path(TREVANIC_SOURCE);
}

std::string join(const Records& r) {
  std::string out;
  for (const auto& line : r) out += line + "\r\n";
  return out;
}

// A working folder: the bundled question files and the two answer files.
void fill(const testutil::TempDir& dir, const Records& t6a, const Records& t6b) {
  for (const auto& e : fs::directory_iterator(source_dir() / "data"))
    if (e.path().filename().string().starts_with("SAT")) fs::copy_file(e.path(), dir / e.path().filename().string());
  testutil::write_file(dir / "T6A", join(t6a));
  testutil::write_file(dir / "T6B", join(t6b));
}

Records keyed(const test_two::Pair& p) {
  Records r;
  for (int q = 1; q <= p.question_count(); ++q) r.emplace_back(1, p.key_letter(q));
  return r;
}

// Every third question wrong, every seventh passed, the eleventh of each
// ten unanswered, a few odd records; pair 6B untouched.
Records mixed_6a() {
  Records r = keyed(test_two::k6A);
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i % 3 == 1) r[i] = r[i] == "B" ? "C" : "B";
    if (i % 7 == 3) r[i] = "P";
    if (i % 10 == 9) r[i] = "-";
  }
  r[0] = "a";  // not the capital: wrong
  r[50] = "E";
  return r;
}

struct Case {
  const char* name;
  Records t6a, t6b;
};

std::vector<Case> cases() {
  const Records none_a(80, "-"), none_b(65, "-");
  return {
      {"all_right", keyed(test_two::k6A), keyed(test_two::k6B)},
      {"all_omitted", none_a, none_b},
      {"mixed", mixed_6a(), none_b},
  };
}

// What a program shows on its summary and skill-area screens.
struct Shown {
  int right = 0, wrong = 0, score = 0;
  std::vector<std::string> skill_rows;
};

int number_at(const rt::Screen& s, int row, int last) {
  std::string t = s.text_at(row, last - 4, 5);
  return std::stoi(t);
}

Shown shown_by(const testutil::TempDir& dir, const testtwo::Subject& subject, const char* program) {
  rt::Headless h(dir.path());
  h.key("\r").key("\r").key("\r");
  h.run([&](rt::System& sys) { review::run_analysis(sys, subject); }, program);
  Shown out;
  const rt::Screen& summary = h.screens_at_keys().at(1);
  out.right = number_at(summary, 8, 34);
  out.wrong = number_at(summary, 8, 43);
  out.score = number_at(summary, 8, 53);
  const rt::Screen& skills = h.screens_at_keys().at(2);
  for (int r = 3; r <= 22; ++r) {
    const std::string row = skills.row_text(r);
    if (row.find("----") == std::string::npos && row.substr(19, 3) != "   ") out.skill_rows.push_back(row);
  }
  return out;
}

TEST(Report, ScoresAndSkillAreasAreThoseTheAnalysisShows) {
  for (const Case& c : cases()) {
    testutil::TempDir dir;
    fill(dir, c.t6a, c.t6b);
    const rp::Report r = rp::build(dir.path(), rp::read_answers(dir.path()));
    const testtwo::Subject* subjects[] = {&testtwo::verbal(), &testtwo::math()};
    const char* programs[] = {"REVIEW61", "REVIEW62"};
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string what = std::string(c.name) + ", " + programs[i];
      const Shown shown = shown_by(dir, *subjects[i], programs[i]);
      const rp::SubjectReport& s = r.subjects[i];
      EXPECT_EQ(s.tally.right, shown.right) << what;
      EXPECT_EQ(s.tally.wrong, shown.wrong) << what;
      EXPECT_EQ(s.tally.scaled, shown.score) << what;
      ASSERT_EQ(s.areas.size(), shown.skill_rows.size()) << what;
      for (std::size_t k = 0; k < s.areas.size(); ++k) {
        const std::string& row = shown.skill_rows[k];
        const rp::Area& a = s.areas[k];
        EXPECT_EQ(row.substr(19, a.name.size()), a.name) << what;
        EXPECT_EQ(std::stoi(row.substr(44, 4)), a.priority) << what << ", " << a.name;
        EXPECT_EQ(std::stoi(row.substr(49, 5)), a.total) << what << ", " << a.name;
        EXPECT_EQ(std::stoi(row.substr(55, 5)), a.right) << what << ", " << a.name;
      }
    }
  }
}

// The golden files hold each case in each format; TREVANIC_UPDATE_GOLDEN=1
// writes them afresh (to be read over before they are committed).
TEST(Report, EachFormatMatchesItsGoldenFile) {
  const bool update = std::getenv("TREVANIC_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : cases()) {
    testutil::TempDir dir;
    fill(dir, c.t6a, c.t6b);
    rp::Report r = rp::build(dir.path(), rp::read_answers(dir.path()));
    r.heading = std::string("Case ") + c.name;
    const std::pair<const char*, std::string> outputs[] = {
        {"txt", rp::as_text(r)}, {"html", rp::as_html(r)}, {"csv", rp::as_csv(r)}, {"json", rp::as_json(r)}};
    for (const auto& [ext, text] : outputs) {
      const fs::path golden = source_dir() / "tests/report/golden" / (std::string(c.name) + "." + ext);
      if (update) testutil::write_file(golden, text);
      EXPECT_EQ(text, testutil::read_file(golden)) << golden;
    }
  }
}

TEST(Report, TextStaysWithinEightyColumns) {
  for (const Case& c : cases()) {
    testutil::TempDir dir;
    fill(dir, c.t6a, c.t6b);
    const std::string text = rp::as_text(rp::build(dir.path(), rp::read_answers(dir.path())));
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
      EXPECT_LE(end - from, 80u) << c.name << ": " << text.substr(from, end - from);
  }
}

TEST(Report, APairWithoutAnswersSaysSoInsteadOfAScore) {
  testutil::TempDir dir;
  fill(dir, Records(80, "-"), keyed(test_two::k6B));
  const rp::Report r = rp::build(dir.path(), rp::read_answers(dir.path()));
  const std::string text = rp::as_text(r);
  EXPECT_NE(text.find("Pair 6A: no answers yet."), std::string::npos);
  EXPECT_EQ(text.find("Pair 6B: no answers yet."), std::string::npos);
  EXPECT_NE(text.find("Section 1 has no answers yet."), std::string::npos);
  EXPECT_NE(text.find("Section 2 has no answers yet."), std::string::npos);

  testutil::TempDir none;
  fill(none, Records(80, "-"), Records(65, "-"));
  const std::string empty = rp::as_text(rp::build(none.path(), rp::read_answers(none.path())));
  EXPECT_EQ(empty.find("SAT score"), std::string::npos);
  EXPECT_NE(empty.find("No answers yet, so no score."), std::string::npos);
}

TEST(Report, AMissingOrDamagedFileIsOneLineThatNamesIt) {
  struct Bad {
    const char* what;
    int t6a_lines, t6b_lines;   // -1: no file
    const char* question_file;  // removed, or empty
    std::string expected;
  };
  const std::vector<Bad> bad = {
      {"no T6A", -1, 65, "", "T6A is missing"},
      {"T6B cut short", 80, 64, "", "T6B is damaged (it ends too soon)"},
      {"no question file", 80, 65, "SAT6A0", "SAT6A0 is missing"},
  };
  for (const Bad& b : bad) {
    testutil::TempDir dir;
    Records a = keyed(test_two::k6A);
    a[0] = "B";  // wrong: its explanation is read
    fill(dir, a, keyed(test_two::k6B));
    if (b.t6a_lines < 0) fs::remove(dir / "T6A");
    if (b.t6b_lines >= 0) testutil::write_file(dir / "T6B", testutil::lines(b.t6b_lines, "-"));
    if (*b.question_file) fs::remove(dir / b.question_file);
    try {
      rp::build(dir.path(), rp::read_answers(dir.path()));
      ADD_FAILURE() << b.what << ": no error";
    } catch (const rp::ReportError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(b.expected), std::string::npos) << b.what << ": " << msg;
      EXPECT_EQ(msg.find('\n'), std::string::npos) << b.what;
    }
  }
}

TEST(Report, CsvFieldsAreQuotedAsRfc4180) {
  EXPECT_EQ(rp::csv_field("plain"), "plain");
  EXPECT_EQ(rp::csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(rp::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(rp::csv_field("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(rp::csv_field(""), "");
}

}  // namespace
