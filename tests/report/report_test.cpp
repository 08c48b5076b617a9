// The score report against REVIEW61 and REVIEW62 run headless over the same
// answer files, and each format against its golden file.
#include "testtwo/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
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
  EXPECT_NE(text.find("Sections 1 and 2: no answers yet."), std::string::npos);
  EXPECT_EQ(text.find("Sections 4 and 5: no answers yet."), std::string::npos);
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

// What a terminal, a spreadsheet or a reader would obey, if the report let
// it through: the bytes from files and folder names as the glyphs the
// screens draw, whichever way they came.
TEST(Report, UntrustedBytesAreWrittenAsVisibleCharacters) {
  struct Row {
    const char* what;
    std::string in, bytes, text;  // visible_bytes, visible_text
  };
  const std::vector<Row> rows = {
      {"printable ASCII", "Why A is right", "Why A is right", "Why A is right"},
      {"a title and a clear screen", "\x1b]0;owned\x07\x1b[2J", "\u2190]0;owned\u2022\u2190[2J",
       "\u2190]0;owned\u2022\u2190[2J"},
      {"tab, CR, LF, DEL", "\t\r\n\x7f", "\u25CB\u266A\u25D9\u2302", "\u25CB\u266A\u25D9\u2302"},
      {"NUL and 255, blanks on the PC", std::string("a\0b\xff", 4), "a b ", "a b "},
      {"code page letters and blocks", "\x82\xdb", "\u00E9\u2588", "\u00E9\u2588"},
      {"UTF-8 in a file is bytes", "Jos\xc3\xa9", "Jos\u251C\u2310", "Jos\u00E9"},
      {"C1 CSI in UTF-8",
       "\xc2\x9b"
       "31m",
       "\u252C\u00A2"
       "31m",
       "\u252C\u00A2"
       "31m"},
      {"U+FFFE, which XML forbids", "\xef\xbf\xbe", "\u2229\u2510\u255B", "\u2229\u2510\u255B"},
      {"a lone surrogate", "\xed\xa0\x80", "\u03C6\u00E1\u00C7", "\u03C6\u00E1\u00C7"},
      {"overlong slash", "\xc0\xaf", "\u2514\u00BB", "\u2514\u00BB"},
      {"cut short", "\xe2\x82", "\u0393\u00E9", "\u0393\u00E9"},
      {"outside the planes", "\xf4\x90\x80\x80", "\u2320\u00C9\u00C7\u00C7", "\u2320\u00C9\u00C7\u00C7"},
      {"a character past the BMP", "\xf0\x9f\x98\x80", "\u2261\u0192\u00FF\u00C7", "\xf0\x9f\x98\x80"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(rp::visible_bytes(r.in), r.bytes) << r.what;
    EXPECT_EQ(rp::visible_text(r.in), r.text) << r.what;
    EXPECT_EQ(rp::visible_text(r.text), r.text) << r.what << ": visible text stays as it is";
  }
  EXPECT_EQ(rp::html_escape("<b>\x1b[2J&\"</b>"), "&lt;b&gt;\u2190[2J&amp;&quot;&lt;/b&gt;");
  EXPECT_EQ(rp::columns("\u2190]0;\u00E9"), 5u);
}

TEST(Report, CsvTextThatASpreadsheetWouldRunGetsAnApostrophe) {
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"=2+5", "'=2+5"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"\t=1", "\u25CB=1"},  // the tab is its glyph, so nothing leads
      {"\r=1", "\u266A=1"},
      {"-", "-"},  // the mark of a question not answered
      {"=", "="},
      {"-12", "-12"},
      {"+3.5", "+3.5"},
      {"a=b", "a=b"},
      {"Reading; Analogies", "Reading; Analogies"},
      {"", ""},
  };
  for (const auto& [in, out] : cells) EXPECT_EQ(rp::csv_text(in), out) << in;
}

// A byte of out that nothing should receive: a control other than the line
// ends of its format (LF; CR LF in CSV), DEL, a C1 control, or bytes that
// are not UTF-8. npos when there is none.
std::size_t first_unclean(const std::string& out, bool crlf) {
  const auto at = [&](std::size_t i) { return i < out.size() ? static_cast<unsigned char>(out[i]) : 0u; };
  for (std::size_t i = 0; i < out.size();) {
    const unsigned c = at(i);
    if (c == '\n' || (crlf && c == '\r' && at(i + 1) == '\n')) {
      i += c == '\r' ? 2 : 1;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || (n == 4 && c > 0xF4)) return i;
    for (std::size_t k = 1; k < n; ++k)
      if ((at(i + k) & 0xC0u) != 0x80u) return i;
    if (c == 0xC2 && at(i + 1) < 0xA0) return i;                        // C1
    if (c == 0xE0 && at(i + 1) < 0xA0) return i;                        // overlong
    if (c == 0xED && at(i + 1) >= 0xA0) return i;                       // surrogate
    if (c == 0xF0 && at(i + 1) < 0x90) return i;                        // overlong
    if (c == 0xF4 && at(i + 1) >= 0x90) return i;                       // past U+10FFFF
    if (c == 0xEF && at(i + 1) == 0xBF && at(i + 2) >= 0xBE) return i;  // U+FFFE, U+FFFF
    i += n;
  }
  return std::string::npos;
}

// Hostile records in T6A, a hostile explanation line in a question file, a
// hostile heading (it names the folder): every format holds them visibly,
// and parses.
TEST(Report, HostileBytesReachNoFormatRaw) {
  Records t6a = keyed(test_two::k6A);
  const std::vector<std::string> hostile = {
      "\x1b]0;owned\x07\x1b[2J",
      "=2+5+cmd|' /C calc'!A0",
      "@SUM(1+1)*cmd|' /C calc'!A0",
      "-1+1",
      std::string("\x82\xdb\0\xff\x7f\x9b[31m", 10),
      "\xc2\x9b"
      "31m\xef\xbf\xbe\xed\xa0\x80",
      "\t=tab\x0c\x0b\x08",
  };
  for (std::size_t i = 0; i < hostile.size(); ++i) t6a[i] = hostile[i];
  testutil::TempDir dir;
  fill(dir, t6a, Records(65, "-"));
  // Question 1's key is A: its explanation is line 8 of position 1.
  std::string texts = testutil::read_file(dir / "SAT6A0");
  std::size_t from = 0;
  for (int line = 1; line < 8; ++line) from = texts.find('\n', from) + 1;
  texts.replace(from, texts.find('\n', from) - from, "\x1b]0;title\x07\x1b[2J right \x9b\x82 \tand=cmd");
  testutil::write_file(dir / "SAT6A0", texts);

  rp::Report r = rp::build(dir.path(), rp::read_answers(dir.path()));
  r.heading = "The answers now stored in /tmp/=2+5\x1b[2J\xc2\x9b\xff";
  const struct {
    const char* format;
    std::string out;
    bool crlf;
  } outputs[] = {{"text", rp::as_text(r), false},
                 {"html", rp::as_html(r), false},
                 {"csv", rp::as_csv(r), true},
                 {"json", rp::as_json(r), false}};
  for (const auto& o : outputs) {
    const std::size_t bad = first_unclean(o.out, o.crlf);
    EXPECT_EQ(bad, std::string::npos) << o.format << " at " << bad << ": "
                                      << o.out.substr(bad == std::string::npos ? 0 : bad, 20);
    EXPECT_NE(o.out.find("\u2190]0;owned\u2022\u2190[2J"), std::string::npos) << o.format << ": the record";
    if (o.crlf) continue;  // the CSV holds no explanations
    EXPECT_NE(o.out.find("\u2190]0;title\u2022\u2190[2J right \u00A2\u00E9 \u25CBand=cmd"), std::string::npos)
        << o.format << ": the explanation";
  }
  // Text: the explanations wrap within 80 columns still, counted in
  // characters (a record is as long as its file made it).
  const std::string& text = outputs[0].out;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.starts_with("    ")) {
      EXPECT_LE(rp::columns(line), 80u) << line;
    }
  }
  // CSV: the records that would run as formulas are text.
  const std::string& csv = outputs[2].out;
  EXPECT_NE(csv.find(",'=2+5+cmd|' /C calc'!A0,"), std::string::npos);
  EXPECT_NE(csv.find(",'@SUM(1+1)*cmd|' /C calc'!A0,"), std::string::npos);
  EXPECT_NE(csv.find(",'-1+1,"), std::string::npos);
  // JSON: it parses, and its strings hold no control even escaped.
  const nlohmann::json doc = nlohmann::json::parse(outputs[3].out);
  const auto answer = [&](int q) {
    for (const nlohmann::json& item : doc["questions"])
      if (item["pair"] == "6A" && item["section"] == test_two::k6A.sections[0].number && item["question"] == q)
        return item["answer"].get<std::string>();
    return std::string("(none)");
  };
  EXPECT_EQ(answer(1), "\u2190]0;owned\u2022\u2190[2J");
  EXPECT_EQ(answer(5), "\u00E9\u2588  \u2302\u00A2[31m");
  EXPECT_EQ(outputs[3].out.find("\\u00"), std::string::npos);
}

// What a student, a parent or a teacher reads: the name and the date, the
// question beside each missed one, the areas by priority, what the score
// means, and no word of the program's own (pair codes, the folder's path).
TEST(Report, ForPeopleTheNameTheDateTheQuestionAndTheAreasByPriority) {
  testutil::TempDir dir;
  fill(dir, mixed_6a(), Records(65, "-"));
  rp::Report r = rp::build(dir.path(), rp::read_answers(dir.path()));
  r.heading = "The answers now stored in " + dir.path().string();
  r.student = "Ana Lima";
  r.about = "Taken 2026-12-24 09:35 (the answers as last saved)";
  const std::string text = rp::as_text(r), html = rp::as_html(r);
  for (const std::string* out : {&text, &html}) {
    EXPECT_NE(out->find("Student: Ana Lima"), std::string::npos);
    EXPECT_NE(out->find("Taken 2026-12-24 09:35"), std::string::npos);
    EXPECT_NE(out->find("A SAT score runs from 200"), std::string::npos);
    EXPECT_NE(out->find("Sections 4 and 5: no answers yet."), std::string::npos);
    EXPECT_EQ(out->find("6A"), std::string::npos);
    EXPECT_EQ(out->find("6B"), std::string::npos);
    EXPECT_EQ(out->find(dir.path().string()), std::string::npos);
  }
  // Each missed question has its lead and choices: the question file's
  // lines 1-6 of its place, as words.
  const std::string sat = testutil::read_file(dir / "SAT6A0");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = sat.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(sat.substr(at, end - at));
  const auto words = [](const std::string& s) {
    std::istringstream in(s);
    std::string w, out;
    while (in >> w) out += (out.empty() ? "" : " ") + w;
    return out;
  };
  const rp::Question& q2 = r.subjects[0].items[1];  // question 2: B for D
  ASSERT_EQ(q2.mark, testtwo::Mark::kWrong);
  EXPECT_EQ(q2.lead, words(lines[12]));
  ASSERT_EQ(q2.choices.size(), 5u);
  for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(q2.choices[c], words(lines[13 + c])) << c;
  EXPECT_NE(text.find("  " + q2.choices[3].substr(0, 20)), std::string::npos);
  // The skill areas in the order of their priorities, in both.
  for (const std::string* out : {&text, &html}) {
    std::size_t last = 0;
    for (const rp::Area& a : rp::by_priority(r.subjects[0])) {
      const std::size_t at = out->find(std::string(a.name) + (out == &text ? " " : "</td>"), last);
      ASSERT_NE(at, std::string::npos) << a.name;
      last = at;
    }
  }
  const nlohmann::json doc = nlohmann::json::parse(rp::as_json(r));
  EXPECT_EQ(doc["student"], "Ana Lima");
  EXPECT_EQ(doc["questions"][1]["lead"], q2.lead);
  EXPECT_EQ(doc["questions"][1]["choices"].size(), 5u);
}

TEST(Report, TextBreaksAtBlanksOutsideBrackets) {
  struct Wrapped {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const std::vector<Wrapped> cases = {
      {"so x(x - 2) = 0", 8, {"so", "x(x - 2)", "= 0"}},
      {"solve x(x - 2) = 0 now", 14, {"solve x(x - 2)", "= 0 now"}},
      {"the sum [a + b] and {c + d}", 12, {"the sum", "[a + b] and", "{c + d}"}},
      {"(A) one two three", 9, {"(A) one", "two three"}},
      {"a (b c d e f g h) i", 5, {"a (b", "c d e", "f g", "h) i"}},  // longer than a line: any blank
      {"an (open bracket never closed", 12, {"an (open", "bracket", "never closed"}},
      {"plain words wrap as before", 11, {"plain words", "wrap as", "before"}},
      {"", 10, {}},
  };
  for (const Wrapped& c : cases) EXPECT_EQ(rp::wrap(c.text, c.width), c.lines) << c.text;
}

TEST(Report, AFolderWhereNoTestWasTakenGetsOneFriendlyLine) {
  testutil::TempDir dir;
  EXPECT_TRUE(rp::never_taken(dir.path()));
  rp::Report r = rp::build(dir.path(), {{"6A", {}}, {"6B", {}}});
  r.never_taken = true;
  r.student = "Ben";
  EXPECT_EQ(rp::as_text(r), "Test Two score report\nStudent: Ben\nNo test has been taken in this folder yet.\n");
  EXPECT_NE(rp::as_html(r).find("<p>No test has been taken in this folder yet.</p>"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(rp::as_json(r))["note"], "No test has been taken in this folder yet.");
  testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
  EXPECT_FALSE(rp::never_taken(dir.path()));
  EXPECT_EQ(rp::last_saved(dir.path()), "");  // nothing answered
  testutil::write_file(dir / "T6A", testutil::lines(80, "B"));
  EXPECT_EQ(rp::last_saved(dir.path()).size(), 16u);
}

}  // namespace
