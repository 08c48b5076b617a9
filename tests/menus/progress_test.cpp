// HUB6's progress screen as the student sees it: P on the menu, the rows
// of the attempts kept in HISTORY, the chart of the scaled scores, paging
// with the arrows, and Esc back to the menu as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "menus/menus.h"
#include "runtime/cp437.h"
#include "runtime/headless.h"
#include "runtime/keys.h"
#include "runtime/terminal_colours.h"
#include "support/testutil.h"
#include "testtwo/history.h"

namespace {

using Kind = rt::Outcome::Kind;
using testutil::lines;
namespace fs = std::filesystem;
namespace history = testtwo::history;

constexpr int kBrown = 6, kLightCyan = 11, kYellow = 14, kBlack = 0;
const std::string kLegend = "[P] Progress: the scores of every attempt";
const std::string kNoAttempts = "No attempts in the history yet.";
const std::string kKeys = "[\x18] Earlier  [\x19] Later  [Esc] Main menu";

// A line of HISTORY as the test module writes it: the pair's answers all
// "-" (the screen shows the counts and scores the line holds). The counts
// given are those of the pair's first and second section (6A: 45 and 35
// questions, 6B: 40 and 25).
std::string attempt_line(const std::string& time, const std::string& pair, int verbal, int math, int right1 = 30,
                         int wrong1 = 10, int right2 = 20, int wrong2 = 10) {
  const test_two::Pair& p = pair == "6A" ? test_two::k6A : test_two::k6B;
  const test_two::Pair& other = pair == "6A" ? test_two::k6B : test_two::k6A;
  history::Attempt a;
  a.time = time;
  a.pair = pair;
  a.answers.assign(static_cast<std::size_t>(p.question_count()), "-");
  a.other_pair = std::string(other.code);
  a.other_answers.assign(static_cast<std::size_t>(other.question_count()), "-");
  const int rights[] = {right1, right2}, wrongs[] = {wrong1, wrong2};
  for (std::size_t i = 0; i < 2; ++i)
    a.sections[i] = {p.sections[i].number, rights[i], wrongs[i], p.sections[i].questions - rights[i] - wrongs[i]};
  a.scaled = {verbal, math};
  return history::line_of(a) + "\n";
}

// The line with its time "2026-03-01 ESC[2J:00": JSON that reads, with a
// value the programs never write.
std::string with_escape(std::string line) {
  const std::string time = "2026-03-01 09:30:00";
  return line.replace(line.find(time), time.size(), "2026-03-01 \\u001b[2J:00");
}

// Twelve attempts of 6A, a day apart, the scores rising by 10.
std::string twelve_attempts() {
  std::string h;
  for (int i = 1; i <= 12; ++i) {
    char day[32];
    std::snprintf(day, sizeof day, "2026-03-%02d 09:30:00", i);
    h += attempt_line(day, "6A", 400 + 10 * i, 500 + 10 * i);
  }
  return h;
}

struct Hub {
  testutil::TempDir dir;
  rt::Headless h{dir.path()};
  explicit Hub(const std::string& t6a = lines(80, "-"), const std::string& t6b = lines(65, "-")) {
    testutil::write_file(dir / "T6A", t6a);
    testutil::write_file(dir / "T6B", t6b);
  }
  void history(const std::string& text) { testutil::write_file(dir / "HISTORY", text); }
  rt::Outcome run() { return h.run(menus::hub6); }
};

// The screen at the n-th key read, and the one at the end.
const rt::Screen& at_key(const Hub& hub, std::size_t n) { return hub.h.screens_at_keys().at(n); }

void expect_same_screen(const rt::Screen& a, const rt::Screen& b, const std::string& what) {
  for (int r = 1; r <= rt::kRows; ++r)
    for (int c = 1; c <= rt::kCols; ++c) ASSERT_EQ(a.cell(r, c), b.cell(r, c)) << what << " at " << r << "," << c;
  EXPECT_EQ(a.cursor_row(), b.cursor_row()) << what;
  EXPECT_EQ(a.cursor_col(), b.cursor_col()) << what;
  EXPECT_EQ(a.cursor_visible(), b.cursor_visible()) << what;
  EXPECT_EQ(a.fg(), b.fg()) << what;
  EXPECT_EQ(a.bg(), b.bg()) << what;
}

TEST(Hub6Progress, TheMenuNamesTheKeyOnRow25) {
  Hub hub;
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  const rt::Screen& s = hub.h.screen();
  EXPECT_EQ(s.text_at(25, 1, 80), " " + kLegend + std::string(80 - 1 - kLegend.size(), ' '));
  EXPECT_EQ(s.cell(25, 2).fg, kLightCyan);
  EXPECT_EQ(s.cell(25, 1).fg, kBrown);
  EXPECT_EQ(s.cell(25, 80).fg, kBrown);
  // The menu above it as it always was.
  EXPECT_EQ(s.text_at(12, 28, 10), "[Esc] Quit");
  EXPECT_EQ(s.row_text(14), std::string(80, ' '));
  EXPECT_EQ(s.row_text(23), std::string(80, ' '));
}

TEST(Hub6Progress, WithoutAttemptsRow25SaysSoAndTheMenuStays) {
  struct Case {
    const char* what;
    std::optional<std::string> history;
  };
  const Case cases[] = {
      {"no HISTORY", std::nullopt},
      {"an empty HISTORY", ""},
      {"damaged lines only", "{\"time\": \"2026-03-01 09:30:00\", \"pair\": \"6A\"\n" +
                                 attempt_line("2026-03-01 09:30:00", "6A", 900, 500) + "not json at all\n"},
      {"a practice line only", "practice {\"questions\": [1, 2, 3]}\n"},
      {"a control sequence in a time", with_escape(attempt_line("2026-03-01 09:30:00", "6A", 500, 500))},
  };
  for (const Case& c : cases) {
    Hub hub;
    if (c.history) hub.history(*c.history);
    hub.h.keys("px");
    ASSERT_EQ(hub.run().kind, Kind::kIdle) << c.what;
    const rt::Screen& menu = at_key(hub, 0);
    const rt::Screen& told = at_key(hub, 1);
    EXPECT_EQ(told.text_at(25, 2, 79), kNoAttempts + std::string(79 - kNoAttempts.size(), ' ')) << c.what;
    EXPECT_EQ(told.cell(25, 2).fg, kLightCyan) << c.what;
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(told.row_text(r), menu.row_text(r)) << c.what << ", row " << r;
    EXPECT_EQ(told.cursor_row(), menu.cursor_row()) << c.what;
    EXPECT_TRUE(hub.h.sounds().size() == 1 && hub.h.sounds()[0].hz == 100) << c.what << ": only x sounds the tone";
    // The next key brings the legend back.
    expect_same_screen(hub.h.screen(), menu, c.what);
  }
}

TEST(Hub6Progress, AHistoryThatIsNoFileOfItsOwnIsNamedOnRow25) {
  struct Case {
    const char* what;
    void (*make)(const Hub&);
    std::string words;
  };
  const Case cases[] = {
      {"a link",
       [](const Hub& hub) {
         testutil::write_file(hub.dir / "ELSEWHERE", attempt_line("2026-03-01 09:30:00", "6A", 500, 500));
         fs::create_symlink("ELSEWHERE", hub.dir / "HISTORY");
       },
       "HISTORY is a link: it is not read."},
      {"a folder", [](const Hub& hub) { fs::create_directory(hub.dir / "HISTORY"); },
       "HISTORY is a folder, not a file: it is not read."},
      {"a named pipe", [](const Hub& hub) { ::mkfifo((hub.dir / "HISTORY").c_str(), 0644); },
       "HISTORY is a named pipe, not a file: it is not read."},
  };
  for (const Case& c : cases) {
    Hub hub;
    c.make(hub);
    hub.h.keys("p");
    ASSERT_EQ(hub.run().kind, Kind::kIdle) << c.what;
    const rt::Screen& s = hub.h.screen();
    EXPECT_EQ(s.text_at(25, 2, static_cast<int>(c.words.size()) + 1), c.words + " ") << c.what;
    EXPECT_EQ(s.text_at(2, 28, 11), " Main Menu ") << c.what;
    EXPECT_TRUE(hub.h.sounds().empty()) << c.what;
  }
}

TEST(Hub6Progress, OneAttemptItsRowAndItsChart) {
  Hub hub;
  hub.history(attempt_line("2026-03-01 09:30:00", "6A", 560, 500));
  hub.h.keys("p");
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  const rt::Screen& s = hub.h.screen();
  EXPECT_EQ(s.text_at(2, 28, 20), " Progress: Test Two ");
  EXPECT_EQ(s.cell(2, 28).fg, kBlack);
  EXPECT_EQ(s.cell(2, 28).bg, kLightCyan);
  EXPECT_EQ(s.text_at(4, 1, 80), "Attempt  Date and time       Sections Sec. R/W/O    Sec. R/W/O    Verbal  Math  ");
  EXPECT_EQ(s.cell(4, 1).fg, kLightCyan);
  EXPECT_EQ(s.text_at(5, 1, 80), "1        2026-03-01 09:30:00 1, 2     1: 30/10/5    2: 20/10/5    560     500   ");
  EXPECT_EQ(s.cell(5, 1).fg, kBrown);
  EXPECT_EQ(s.row_text(6), std::string(80, ' ')) << "one row only";
  // The chart: the axis and its marks, a verbal bar of five rows (560) in
  // full blocks, a math bar of four and a half (500) in shades under a
  // lower half block, their letters and the attempt's label.
  EXPECT_EQ(s.text_at(13, 1, 5), "800 \xB3");
  EXPECT_EQ(s.text_at(16, 1, 5), "500 \xB3");
  EXPECT_EQ(s.text_at(20, 1, 5), "200 \xB3");
  for (int r = 13; r <= 20; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(s.text_at(r, 8, 2), r >= 16 ? "\xDB\xDB" : "  ");
    EXPECT_EQ(s.text_at(r, 11, 2), r >= 17 ? "\xB1\xB1" : r == 16 ? "\xDC\xDC" : "  ");
    EXPECT_EQ(s.text_at(r, 18, 60), std::string(60, ' ')) << "one bar pair only";
  }
  EXPECT_EQ(s.cell(20, 8).fg, kLightCyan);
  EXPECT_EQ(s.cell(20, 11).fg, kYellow);
  EXPECT_EQ(s.cell(16, 11).fg, kYellow);
  EXPECT_EQ(s.text_at(21, 8, 5), "V  M ");
  EXPECT_EQ(s.text_at(22, 8, 2), "1 ");
  EXPECT_EQ(s.row_text(23), std::string(80, '\xC4'));
  EXPECT_EQ(s.text_at(24, 2, 43), "\xDB\xDB Verbal  \xB1\xB1 Math   SAT scores, 200 to 800");
  EXPECT_EQ(s.cell(24, 2).fg, kLightCyan);
  EXPECT_EQ(s.cell(24, 13).fg, kYellow);
  EXPECT_EQ(s.text_at(24, 67, 13), "Rows 1-1 of 1");
  EXPECT_EQ(s.text_at(25, 1, 80), " " + kKeys + std::string(79 - kKeys.size(), ' '));
  EXPECT_EQ(s.cell(25, 2).fg, kLightCyan);
  EXPECT_FALSE(s.cursor_visible());
  EXPECT_TRUE(hub.h.sounds().empty());
}

TEST(Hub6Progress, TheAnswersNowStoredFollowAsNow) {
  // The stored answers of 6A are not those of its latest attempt: a row of
  // their own, scored as the report scores them, labelled "now".
  std::string t6a;
  for (int q = 1; q <= test_two::k6A.question_count(); ++q) t6a += std::string(1, test_two::k6A.key_letter(q)) + "\r\n";
  Hub hub(t6a);
  hub.history(attempt_line("2026-03-01 09:30:00", "6A", 560, 500));
  hub.h.keys("p");
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  const rt::Screen& s = hub.h.screen();
  EXPECT_EQ(s.text_at(5, 1, 9), "1        ");
  EXPECT_EQ(s.text_at(6, 1, 9), "now      ");
  EXPECT_EQ(s.text_at(6, 30, 50),
            "1, 2     1: 45/0/0     2: 35/0/0     " + s.text_at(6, 67, 3) + "     " + s.text_at(6, 75, 3) + "  ");
  EXPECT_EQ(s.text_at(22, 18, 3), "now");
  EXPECT_EQ(s.text_at(24, 67, 13), "Rows 1-2 of 2");
  EXPECT_EQ(testutil::read_file(hub.dir / "T6A"), t6a) << "only read";
}

TEST(Hub6Progress, AFirstSittingBeforeAnyHistoryIsShownAsNow) {
  // A student's first attempt is in the answer file only until a new one
  // begins: no HISTORY, yet a row to show.
  Hub hub(lines(80, "B"));
  hub.h.keys("p");
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  const rt::Screen& s = hub.h.screen();
  EXPECT_EQ(s.text_at(5, 1, 9), "now      ");
  EXPECT_EQ(s.text_at(22, 8, 3), "now") << "the first bar's label";
  EXPECT_EQ(s.text_at(24, 67, 13), "Rows 1-1 of 1");
  EXPECT_FALSE(std::filesystem::exists(hub.dir / "HISTORY")) << "only read";
}

TEST(Hub6Progress, ManyAttemptsArePagedWithTheArrows) {
  Hub hub;
  hub.history(twelve_attempts());
  // Opens at the latest; up twice (the second at the top), down twice
  // (the second at the bottom).
  hub.h.key("p").key(rt::key::kUpKey).key(rt::key::kUpKey).key(rt::key::kDownKey).key(rt::key::kDownKey).key("x");
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  struct Page {
    std::size_t at_key;
    int first;
    const char* shown;
  };
  const Page pages[] = {{1, 6, "Rows 6-12 of 12"},
                        {2, 1, "Rows 1-7 of 12"},
                        {3, 1, "Rows 1-7 of 12"},
                        {4, 6, "Rows 6-12 of 12"},
                        {5, 6, "Rows 6-12 of 12"}};
  for (const Page& p : pages) {
    const rt::Screen& s = at_key(hub, p.at_key);
    SCOPED_TRACE("key " + std::to_string(p.at_key));
    for (int i = 0; i < 7; ++i) {
      const int n = p.first + i;
      const std::string label = std::to_string(n);
      EXPECT_EQ(s.text_at(5 + i, 1, 9), label + std::string(9 - label.size(), ' '));
      char day[32];
      std::snprintf(day, sizeof day, "2026-03-%02d", n);
      EXPECT_EQ(s.text_at(5 + i, 10, 10), day);
      EXPECT_EQ(s.text_at(5 + i, 67, 11), std::to_string(400 + 10 * n) + "     " + std::to_string(500 + 10 * n));
      EXPECT_EQ(s.text_at(22, 8 + 10 * i, 2), label + std::string(2 - label.size(), ' '));
    }
    const int size = static_cast<int>(std::string(p.shown).size());
    EXPECT_EQ(s.text_at(24, 80 - size, size + 1), std::string(p.shown) + " ");
  }
  // Up at the top, down at the bottom and x: the error tone, nothing else.
  ASSERT_EQ(hub.h.sounds().size(), 3u);
  for (const rt::Sound& sound : hub.h.sounds()) EXPECT_EQ(sound.hz, 100);
}

TEST(Hub6Progress, DamagedAndPracticeLinesAreSkipped) {
  Hub hub;
  hub.history(attempt_line("2026-03-01 09:30:00", "6A", 450, 480) + "{\"time\": \"2026-03-02\n" +
              "practice {\"questions\": [3, 7], \"first_try\": [true, false]}\n" +
              attempt_line("2026-03-03 09:30:00", "6B", 820, 500, 30, 5, 15, 5) +
              attempt_line("2026-03-04 09:30:00", "6B", 520, 540, 30, 5, 15, 5));
  hub.h.keys("p");
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  const rt::Screen& s = hub.h.screen();
  EXPECT_EQ(s.text_at(5, 1, 40), "1        2026-03-01 09:30:00 1, 2     1:");
  EXPECT_EQ(s.text_at(6, 1, 62), "2        2026-03-04 09:30:00 4, 5     4: 30/5/5     5: 15/5/5 ");
  EXPECT_EQ(s.text_at(6, 67, 11), "520     540");
  EXPECT_EQ(s.row_text(7), std::string(80, ' '));
  EXPECT_EQ(s.text_at(22, 8, 13), "1         2  ");
  EXPECT_EQ(s.text_at(24, 67, 13), "Rows 1-2 of 2");
}

TEST(Hub6Progress, EscReturnsToTheMenuExactlyAsItWas) {
  struct Case {
    const char* what;
    std::string t6a;
  };
  const Case cases[] = {{"no answers", lines(80, "-")}, {"answers: [C] offered", "B\r\n" + lines(79, "-")}};
  for (const Case& c : cases) {
    Hub hub(c.t6a);
    hub.history(twelve_attempts());
    hub.h.key("p").key(rt::key::kUpKey).key("\x1b").key("a");
    const rt::Outcome out = hub.run();
    const rt::Screen& menu = at_key(hub, 0);
    const rt::Screen& back = at_key(hub, 3);
    expect_same_screen(back, menu, c.what);
    // And it is the menu still: A starts the test module.
    EXPECT_EQ(out.kind, Kind::kStarted) << c.what;
    EXPECT_EQ(out.started, "EXAM6A") << c.what;
  }
}

TEST(Hub6Progress, WithoutColourTheScoresAreToldApartByGlyphAndLabel) {
  Hub hub;
  hub.history(attempt_line("2026-03-01 09:30:00", "6A", 800, 800) +
              attempt_line("2026-03-02 09:30:00", "6A", 200, 200));
  hub.h.keys("p");
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  const rt::Screen& s = hub.h.screen();
  // What NO_COLOR leaves of each cell: its glyph, bold or inverse. Nothing
  // drawn becomes a blank.
  for (int r = 1; r <= rt::kRows; ++r)
    for (int c = 1; c <= rt::kCols; ++c) {
      const rt::Cell& cell = s.cell(r, c);
      const rt::term::Shade shade = rt::term::shade_for(rt::term::ColourMode::kNone, cell.fg, cell.bg);
      EXPECT_TRUE(cell.ch == ' ' || !shade.blank) << r << "," << c;
    }
  // Equal scores, equal bars: apart by glyph alone, and by their letters.
  for (int r = 13; r <= 20; ++r) {
    EXPECT_EQ(s.text_at(r, 8, 2), "\xDB\xDB") << r;
    EXPECT_EQ(s.text_at(r, 11, 2), "\xB1\xB1") << r;
  }
  EXPECT_EQ(s.text_at(20, 18, 5), "\xDB\xDB \xB1\xB1") << "200: one cell each";
  EXPECT_EQ(s.text_at(19, 18, 5), "     ");
  EXPECT_EQ(s.text_at(21, 8, 15), "V  M      V  M ");
  // The key to the chart names each glyph in words; the cp437 glyphs stay
  // apart where only ASCII can be shown too.
  EXPECT_EQ(s.text_at(24, 2, 19), "\xDB\xDB Verbal  \xB1\xB1 Math ");
  EXPECT_NE(rt::cp437::to_ascii(0xDB), rt::cp437::to_ascii(0xB1));
}

}  // namespace
