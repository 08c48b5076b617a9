/*
 * Runs the main menu HUB6 on the headless runtime over a temporary folder holding the answer files
 * T6A and T6B. Their contents decide the course of a run: usable files bring up the menu, with the
 * score analysis offered only in some cases, while a missing or short file leads to the error
 * screen. The files must be written before the run starts, which the Hub fixture sees to; the test
 * of bad files sets up its own folder, since it has to leave a file out.
 */
#include <gtest/gtest.h>

#include "facts/test_two.h"
#include "menus/menus.h"
#include "runtime/headless.h"
#include "support/testutil.h"

namespace {

using Kind = rt::Outcome::Kind;
using testutil::lines;

// The full text of each file, line endings included; an empty string gives a file of no bytes, not
// a missing one.
struct Files {
  std::string t6a, t6b;
};

// Both answer files as the programs first write them: "-" for every question.
Files fresh() { return {lines(test_two::k6A.question_count(), "-"), lines(test_two::k6B.question_count(), "-")}; }

std::string with_record(int n, int i, const std::string& value) {
  std::string out;
  for (int k = 1; k <= n; ++k) out += (k == i ? value : "-") + "\r\n";
  return out;
}

// dir is declared before h because members are initialised in that order and h takes its path.
struct Hub {
  testutil::TempDir dir;
  rt::Headless h{dir.path()};
  explicit Hub(const Files& f) {
    testutil::write_file(dir / "T6A", f.t6a);
    testutil::write_file(dir / "T6B", f.t6b);
  }
  rt::Outcome run() { return h.run(menus::hub6); }
};

TEST(Hub6, MenuLayoutWithoutAnswers) {
  Hub hub(fresh());
  ASSERT_EQ(hub.run().kind, Kind::kIdle);
  const rt::Screen& s = hub.h.screen();
  EXPECT_EQ(s.text_at(2, 28, 11), " Main Menu ");
  EXPECT_EQ(s.cell(2, 28).fg, 0);
  EXPECT_EQ(s.cell(2, 28).bg, 11);
  EXPECT_EQ(s.text_at(5, 28, 8), "Test Two");
  EXPECT_EQ(s.text_at(8, 28, 20), "[A]   Sections 1 & 2");
  EXPECT_EQ(s.text_at(10, 28, 20), "[B]   Sections 4 & 5");
  EXPECT_EQ(s.text_at(12, 28, 12), "[Esc] Quit  ");
  // Row 14 is where Esc moves when the score analysis is offered, so here it must be blank.
  EXPECT_EQ(s.row_text(14), std::string(80, ' '));
  EXPECT_EQ(s.cell(8, 28).fg, 6);
  EXPECT_EQ(s.row_text(23), std::string(80, ' ')) << "no rule line";
}

TEST(Hub6, WhenTheScoreAnalysisIsOffered) {
  struct Case {
    const char* what;
    Files files;
    bool offered;
  };
  const Case cases[] = {
      {"both fresh", fresh(), false},
      {"a P in T6B", {lines(80, "-"), with_record(65, 30, "P")}, true},
      {"a letter in T6A", {with_record(80, 80, "C"), lines(65, "-")}, true},
      {"an empty line in T6A", {with_record(80, 3, ""), lines(65, "-")}, true},
      {"empty T6A", {"", lines(65, "-")}, true},
      {"empty T6B after a fresh T6A", {lines(80, "-"), ""}, false},
      {"empty T6B after T6A with a letter at 66", {with_record(80, 66, "A"), ""}, true},
      {"empty T6B after T6A with a letter at 65", {with_record(80, 65, "A"), ""}, true},
      {"extra lines are not read", {lines(80, "-") + "A\r\n", lines(65, "-") + "B\r\n"}, false},
  };
  for (const Case& c : cases) {
    Hub hub(c.files);
    // The same key serves both outcomes: it starts REVIEW6 when the choice is offered, and
    // otherwise gives the error tone and leaves the menu waiting.
    hub.h.key("c");
    auto out = hub.run();
    const rt::Screen& menu = hub.h.screens_at_keys().at(0);
    if (c.offered) {
      EXPECT_EQ(menu.text_at(12, 28, 20), "[C]   Score Analysis") << c.what;
      EXPECT_EQ(menu.text_at(14, 28, 10), "[Esc] Quit") << c.what;
      EXPECT_EQ(out.started, "REVIEW6") << c.what;
    } else {
      EXPECT_EQ(menu.text_at(12, 28, 10), "[Esc] Quit") << c.what;
      EXPECT_EQ(out.kind, Kind::kIdle) << c.what;
      ASSERT_EQ(hub.h.sounds().size(), 1u) << c.what;
      EXPECT_EQ(hub.h.sounds()[0].hz, 100) << c.what;
    }
  }
}

TEST(Hub6, KeysStartTheProgramsThroughTheOneMomentScreen) {
  struct Case {
    const char* key;
    const char* started;
  };
  const Case cases[] = {{"A", "EXAM6A"}, {"a", "EXAM6A"}, {"B", "EXAM6B"}, {"b", "EXAM6B"}, {"C", "REVIEW6"}};
  for (const Case& c : cases) {
    // One answer is needed, or "C" would not be offered.
    Hub hub({with_record(80, 1, "A"), lines(65, "-")});
    hub.h.key(c.key);
    auto out = hub.run();
    EXPECT_EQ(out.kind, Kind::kStarted) << c.key;
    EXPECT_EQ(out.started, c.started) << c.key;
    EXPECT_EQ(hub.h.screen().text_at(13, 26, 26), "One moment, please ... ...") << c.key;
    EXPECT_EQ(hub.h.screen().cell(13, 26).fg, 6);
  }
}

TEST(Hub6, EscClearsTheScreenAndEnds) {
  Hub hub(fresh());
  // Enter comes first to show that it neither starts anything nor ends the menu: Esc is still read
  // after it.
  hub.h.keys("\r\x1b");
  auto out = hub.run();
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(hub.h.screen().row_text(2), std::string(80, ' '));
  EXPECT_EQ(hub.h.sounds().size(), 1u) << "Enter gives the error tone";
}

TEST(Hub6, BadAnswerFilesEndThroughTheErrorScreen) {
  struct Case {
    const char* what;
    // nullopt leaves the file out altogether, which an empty string could not express.
    std::optional<std::string> t6a, t6b;
    int number;
  };
  const Case cases[] = {
      {"T6A missing", std::nullopt, lines(65, "-"), 53},
      {"T6B missing", lines(80, "-"), std::nullopt, 53},
      {"T6A short", lines(79, "-"), lines(65, "-"), 62},
      {"T6B short", lines(80, "-"), lines(10, "-"), 62},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    if (c.t6a) testutil::write_file(dir / "T6A", *c.t6a);
    if (c.t6b) testutil::write_file(dir / "T6B", *c.t6b);
    rt::Headless h(dir.path());
    h.key("x");
    auto out = h.run(menus::hub6);
    EXPECT_EQ(out.kind, Kind::kEnded) << c.what;
    EXPECT_EQ(out.status, 1) << c.what;
    ASSERT_EQ(h.screens_at_keys().size(), 1u) << c.what;
    const rt::Screen& err = h.screens_at_keys()[0];
    EXPECT_EQ(err.text_at(12, 12, 5 + 4), "Error " + std::to_string(c.number) + " ") << c.what;
    EXPECT_EQ(err.text_at(24, 12, 32), " Hit any key to continue ... ...") << c.what;
    EXPECT_EQ(err.cell(24, 12).fg, 11);
    EXPECT_EQ(h.screen().row_text(12), std::string(80, ' ')) << "cleared after the key";
    if (c.t6a) {
      EXPECT_EQ(testutil::read_file(dir / "T6A"), *c.t6a) << "HUB6 never writes";
    }
  }
}

TEST(Hub6, ProgramThatCannotStartEndsThroughTheErrorScreen) {
  Hub hub(fresh());
  // "a" is read at the menu, screen 0, and the space at the error screen, screen 1.
  hub.h.programs({"HUB6"}).keys("a ");
  auto out = hub.run();
  EXPECT_EQ(out.kind, Kind::kEnded);
  EXPECT_EQ(hub.h.screens_at_keys().at(1).text_at(12, 12, 9), "Error 53 ");
}

}  // namespace
