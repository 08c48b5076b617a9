// HUB6's progress screen in a real terminal of 80 x 25: P from the menu,
// the rows and the chart drawn with the code page's block glyphs, with and
// without colour, and Esc back to the menu as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "e2e.h"

namespace {

namespace fs = std::filesystem;

// A HISTORY line as the test module writes it, the answers not given.
std::string attempt_line(const std::string& time, int verbal, int math) {
  const auto dashes = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "\"-\"";
    return s;
  };
  return "{\"time\":\"" + time + "\",\"pair\":\"6A\",\"answers\":[" + dashes(80) +
         "],\"sections\":[{\"section\":1,\"right\":30,\"wrong\":10,\"omitted\":5},{\"section\":2,\"right\":20,"
         "\"wrong\":10,\"omitted\":5}],\"verbal\":" +
         std::to_string(verbal) + ",\"math\":" + std::to_string(math) + ",\"other_pair\":\"6B\",\"other_answers\":[" +
         dashes(65) + "]}\n";
}

bool main_menu_shown(const vt::Terminal& t) {
  return t.text_at(2, 28, 11) == " Main Menu " && t.text_at(25, 2, 12) == "[P] Progress";
}

TEST(ProgressEndToEnd, FromTheMenuToTheProgressScreenAndBack) {
  struct Case {
    const char* what;
    bool colour;
  };
  const Case cases[] = {{"in colour", true}, {"NO_COLOR", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir work;
    for (const auto& entry : fs::directory_iterator(e2e::source_dir() / "data"))
      fs::copy_file(entry.path(), work / entry.path().filename().string());
    testutil::write_file(work / "T6A", e2e::answers(80));
    testutil::write_file(work / "T6B", e2e::answers(65));
    testutil::write_file(work / "HISTORY",
                         attempt_line("2026-03-01 09:30:00", 800, 500) + attempt_line("2026-03-08 09:30:00", 620, 560));
    std::vector<std::string> env = vt::standard_environment();
    if (!c.colour) env = vt::with(env, "NO_COLOR", "1");
    vt::Terminal t({(e2e::program_dir() / "HUB6").string()}, vt::Options{.cwd = work.path(), .env = env});
    ASSERT_TRUE(t.wait_for(main_menu_shown)) << t.screen_text();
    t.settle();
    const std::string menu = t.screen_text();
    const int row = t.cursor_row(), col = t.cursor_col();
    const bool cursor = t.cursor_visible();

    t.type("p");
    ASSERT_TRUE(t.wait_for_text(2, 28, " Progress: Test Two ")) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.text_at(5, 1, 50), "1        2026-03-01 09:30:00 1, 2     1: 30/10/5  ");
    EXPECT_EQ(t.text_at(6, 67, 11), "620     560");
    // Attempt 1's bars: verbal 800 to the top in full blocks, math 500 in
    // shades under a half block; attempt 2's beside them.
    EXPECT_EQ(t.text_at(13, 1, 12), "800 \u2502  \u2588\u2588   ");
    EXPECT_EQ(t.text_at(16, 1, 12), "500 \u2502  \u2588\u2588 \u2584\u2584");
    EXPECT_EQ(t.text_at(20, 1, 22), "200 \u2502  \u2588\u2588 \u2592\u2592     \u2588\u2588 \u2592\u2592");
    EXPECT_EQ(t.text_at(21, 8, 15), "V  M      V  M ");
    EXPECT_EQ(t.text_at(24, 2, 19), "\u2588\u2588 Verbal  \u2592\u2592 Math ");
    EXPECT_EQ(t.text_at(25, 2, 39), "[\u2191] Earlier  [\u2193] Later  [Esc] Main menu");
    const vt::Cell verbal = t.cell(20, 8), math = t.cell(20, 11);
    if (c.colour) {
      EXPECT_EQ(verbal.fg, vt::Colour::indexed(87)) << verbal.fg.describe();  // light cyan
      EXPECT_EQ(math.fg, vt::Colour::indexed(227)) << math.fg.describe();     // yellow
    } else {
      // Without colour both bars are bold: the glyphs tell them apart.
      EXPECT_TRUE(verbal.bold && math.bold);
      EXPECT_EQ(verbal.fg, math.fg);
      EXPECT_NE(verbal.utf8(), math.utf8());
    }

    t.key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_for(main_menu_shown)) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.screen_text(), menu);
    // A hidden cursor is wherever the last cell was written: only a
    // visible one has a place to be back at.
    EXPECT_EQ(t.cursor_visible(), cursor);
    if (cursor) {
      EXPECT_EQ(t.cursor_row(), row);
      EXPECT_EQ(t.cursor_col(), col);
    }
    EXPECT_EQ(t.bells(), 0);

    t.key(VTERM_KEY_ESCAPE);
    const auto status = t.wait_exit();
    ASSERT_TRUE(status) << t.screen_text();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(vt::same_modes(t.modes_before(), t.modes_now())) << vt::describe_modes(t.modes_now());
  }
}

}  // namespace
