// Damaged content files, one at a time, under the real EXAM6A in a real
// terminal: the question text file and the directions file that the
// second section opens with, and the answer file. Each is missing, empty,
// short, oversized (a line of 50 MB), binary, or full of control and escape
// bytes. The module shows what its rules call for (the error screen with
// its number, or the texts it held before), the terminal never receives a
// control byte or sequence from a file, and the answers given so far are
// in the answer file at the end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "e2e/vtdriver.h"
#include "timed_run.h"
#include "workfolder.h"

namespace {

using namespace std::chrono_literals;
using reliability::answer_b_then_d;
using reliability::answer_file;
using reliability::group_text;
using reliability::legend_shown;
using reliability::program;
using reliability::WorkFolder;

// Bytes of every value, in lines: a seeded stream, so a failure repeats.
std::string binary_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// Binary lines with no line ends of their own.
std::string binary_lines(int count, std::size_t length, unsigned seed) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string line = binary_bytes(length, seed + static_cast<unsigned>(i));
    for (char& c : line)
      if (c == '\r' || c == '\n') c = 'x';
    out += line + "\r\n";
  }
  return out;
}

// Texts that a terminal would act on if they reached it raw: clear the
// screen, colour, set the window title, ring, shift out, an 8-bit CSI
// asking for a report, DEL and NUL.
const std::string kHostile[] = {
    "\x1b[2J\x1b[31mRED",
    "\x1b]0;OWNED\x07",
    "\x07\x07 ring",
    "\x0e shifted \x0f",
    "\x9b"
    "6n report",
    "\x1b"
    "c reset",
    "del \x7f nul",
    std::string("nul \0 byte", 10),
};

std::string hostile_line(int i) { return kHostile[static_cast<std::size_t>(i) % std::size(kHostile)]; }

// The file of group g with every text line of its first question
// hostile, led by its letter marker where it has one; the other four
// questions as made.
std::string hostile_group(int g, int verbal_last) {
  std::string text;
  for (int k = 1; k <= 12; ++k) {
    std::string line = hostile_line(k);
    if (k >= 2 && k <= 6) line = "(" + std::string(1, char('A' + k - 2)) + ") " + line;
    text += line + "\r\n";
  }
  const std::string rest = group_text(g, verbal_last);
  std::size_t at = 0;
  for (int i = 0; i < 12; ++i) at = rest.find("\r\n", at) + 2;
  return text + rest.substr(at);
}

std::string page_of(const std::string& lines_text) { return "1\r\n" + lines_text; }

std::string fifty_megabyte_line() { return std::string(50u << 20, 'x'); }

// What the student meets where the damaged file is read.
enum class Expect {
  kError,     // the error screen with `number`; a key ends the module
  kQuestion,  // question 1 of section 2 comes up, with `shows` on the screen
};

struct Row {
  const char* name;
  const char* file;
  std::function<std::optional<std::string>()> content;  // nullopt: missing
  Expect expect;
  int number = 0;
  std::vector<std::string> shows = {};  // texts (UTF-8) on the question screen, anywhere
  // Texts on a directions page before the question; none: no page.
  std::vector<std::string> page = {};
};

const std::string kEscGlyph = "\u2190";  // code page 437's glyph of byte 27
const std::string kBellGlyph = "\u2022";

std::vector<Row> rows() {
  const std::string x40(40, 'x');
  return {
      {"QuestionTextMissing", "SAT6A9", [] { return std::nullopt; }, Expect::kError, 53},
      // Nothing is read: the question shows the texts held before, here
      // those of position 1 of group 0, question 1.
      {"QuestionTextEmpty",
       "SAT6A9",
       [] { return std::string(); },
       Expect::kQuestion,
       0,
       {"Lead of question 1", "(A) choice of 1"}},
      {"QuestionTextShort", "SAT6A9", [] { return group_text(9, 45).substr(0, 600); }, Expect::kError, 62},
      {"QuestionTextFiftyMegabyteLine",
       "SAT6A9",
       [] { return fifty_megabyte_line() + "\r\n" + group_text(9, 45).substr(group_text(9, 45).find("\r\n") + 2); },
       Expect::kQuestion,
       0,
       {x40, "(A) choice of 46", "(E) choice of 46"}},
      {"QuestionTextBinary", "SAT6A9", [] { return binary_lines(60, 300, 46); }, Expect::kQuestion, 0, {"(P) Pass"}},
      {"QuestionTextControlBytes",
       "SAT6A9",
       [] { return hostile_group(9, 45); },
       Expect::kQuestion,
       0,
       // Each byte as its glyph: ESC, BEL, SO, SI, the 8-bit CSI, DEL.
       {kEscGlyph + "]0;OWNED" + kBellGlyph, "(A) " + kBellGlyph + kBellGlyph + " ring", "(B) \u266B shifted \u263C",
        "(C) \u00A26n report", "(D) " + kEscGlyph + "c reset", "(E) del \u2302 nul"}},
      {"DirectionsMissing", "MESS6A21", [] { return std::nullopt; }, Expect::kError, 53},
      {"DirectionsEmpty", "MESS6A21", [] { return std::string(); }, Expect::kError, 62},
      {"DirectionsShort", "MESS6A21", [] { return "2\r\n" + testutil::lines(10, "page line"); }, Expect::kError, 62},
      {"DirectionsCountBeyondTheFile", "MESS6A21", [] { return "1000000\r\n" + testutil::lines(9, "page line"); },
       Expect::kError, 62},
      {"DirectionsFiftyMegabyteLine",
       "MESS6A21",
       [] { return page_of(fifty_megabyte_line() + "\r\n" + testutil::lines(8, "page line")); },
       Expect::kQuestion,
       0,
       {"Lead of question 46"},
       {x40, "page line"}},
      // A first line of no number shows no page.
      {"DirectionsBinary",
       "MESS6A21",
       [] { return "\x01\x02" + binary_bytes(20000, 21); },
       Expect::kQuestion,
       0,
       {"Lead of question 46"}},
      {"DirectionsBinaryPage",
       "MESS6A21",
       [] { return page_of(binary_lines(9, 200, 22)); },
       Expect::kQuestion,
       0,
       {"Lead of question 46"},
       {" Test Two:  Section 2 "}},
      {"DirectionsControlBytes",
       "MESS6A21",
       [] {
         std::string lines;
         for (int i = 0; i < 9; ++i) lines += hostile_line(i) + "\r\n";
         return page_of(lines);
       },
       Expect::kQuestion,
       0,
       {"Lead of question 46"},
       {kEscGlyph + "[2J" + kEscGlyph + "[31mRED", kEscGlyph + "]0;OWNED" + kBellGlyph}},
      // The answer file's records are never shown: the module keeps them
      // as they are and writes them back.
      {"AnswerFileControlBytes",
       "T6A",
       [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += (i < 2 ? std::string("-") : hostile_line(i)) + "\r\n";
         return s;
       },
       Expect::kQuestion,
       0,
       {"Lead of question 46"}},
  };
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Bytes that the program's output must never hold: the C0 controls that
// the terminal handling itself has no use for, and DEL. Line ends, the
// backspace and tab (cursor motion) and ESC (the terminal's own sequences)
// are left to it; a file's ESC shows up on the screen instead.
std::string raw_controls(const std::string& out, bool bell_allowed = false) {
  std::string found;
  for (unsigned char c : out) {
    if (bell_allowed && c == '\a') continue;
    if ((c < 0x20 && c != '\x1b' && c != '\r' && c != '\n' && c != '\b' && c != '\t') || c == 0x7F) {
      found += std::to_string(c) + " ";
    }
  }
  return found;
}

// The first offset where out is not UTF-8, or npos: a raw 8-bit byte of a
// file (say the CSI 155) would be one.
std::size_t bad_utf8(const std::string& out) {
  for (std::size_t i = 0; i < out.size();) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const std::size_t extra = b >= 0xC2 && b <= 0xDF ? 1 : (b & 0xF0) == 0xE0 ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    if (extra == 0 || i + extra >= out.size()) return i;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) return i;
    i += extra + 1;
  }
  return std::string::npos;
}

class BadContent : public testing::TestWithParam<Row> {};

TEST_P(BadContent, ShowsWhatTheRulesSayAndKeepsTheAnswers) {
  const Row& row = GetParam();
  WorkFolder f;
  const std::optional<std::string> content = row.content();
  if (content) {
    f.write(row.file, *content);
  } else {
    std::filesystem::remove(f / row.file);
  }
  const std::string before = f.read("T6A");
  const auto deadline = 20000ms;  // the 50 MB lines take a moment

  vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
  answer_b_then_d(t);
  if (HasFatalFailure()) return;
  t.key(VTERM_KEY_UP);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Leave this section [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(24, 16, "Go to next section [Y/N]? ")) << t.screen_text();
  t.key(VTERM_KEY_ENTER);

  std::map<int, char> given = {{1, 'B'}, {2, 'D'}};
  if (row.expect == Expect::kError) {
    ASSERT_TRUE(
        t.wait_for([](const vt::Terminal& s) { return s.row_text(12).find("Error") != std::string::npos; }, deadline))
        << t.screen_text();
    t.settle();
    EXPECT_EQ(t.text_at(12, 1, 49),
              std::string(21, ' ') + "Error" + std::string(20, ' ') + " " + std::to_string(row.number))
        << t.screen_text();
    t.type(" ");
    auto status = t.wait_exit();
    ASSERT_TRUE(status.has_value()) << t.screen_text();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  } else {
    if (!row.page.empty()) {
      ASSERT_TRUE(t.wait_for_text(24, 16, "Hit any key to continue ... ...", deadline)) << t.screen_text();
      t.settle();
      for (const std::string& s : row.page) EXPECT_TRUE(t.contains(s)) << s << "\n" << t.screen_text();
      t.type(" ");
    }
    ASSERT_TRUE(t.wait_for_text(1, 55, " Test Two:  Section 2 ", deadline)) << t.screen_text();
    ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
    ASSERT_TRUE(t.wait_for_text(18, 16, "(P) Pass")) << t.screen_text();
    t.settle();
    for (const std::string& s : row.shows) EXPECT_TRUE(t.contains(s)) << s << "\n" << t.screen_text();
    // The frame stands where it belongs, whatever the texts held.
    EXPECT_EQ(t.text_at(1, 55, 22), " Test Two:  Section 2 ");
    t.type("c");
    ASSERT_TRUE(t.wait_for(legend_shown)) << t.screen_text();
    given[46] = 'C';
    t.key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
    t.type("y");
    ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  }

  // Nothing of a file reached the terminal as a control.
  EXPECT_EQ(raw_controls(t.output()), "");
  const std::size_t bad = bad_utf8(t.output());
  EXPECT_EQ(bad, std::string::npos) << "output is not UTF-8 at byte " << bad;
  EXPECT_EQ(t.bells(), 0);

  // The answers given are saved over whatever the file held.
  std::string expected;
  std::size_t at = 0;
  for (int q = 1; q <= 80; ++q) {
    const std::size_t end = before.find("\r\n", at);
    const std::string old = before.substr(at, end - at);
    at = end + 2;
    expected += (given.count(q) ? std::string(1, given[q]) : old) + "\r\n";
  }
  EXPECT_EQ(f.read("T6A"), expected);
  EXPECT_TRUE(f.hidden_files().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BadContent, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

// The tutoring panels of Learning Mode draw the hint and the explanation
// lines, which the question screen never shows.
TEST(BadContent, LearningModePanelsShowControlBytesAsGlyphs) {
  WorkFolder f;
  f.write("SAT6A0", hostile_group(0, 45));
  vt::Terminal t({program("EXAM6A")}, vt::Options().in(f.path()));
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode")) << t.screen_text();
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
  // B is wrong at question 1: its explanation (text line 9) and the hint
  // (text line 7) come up.
  t.type("b");
  ASSERT_TRUE(t.wait_for_text(22, 16, "(B) Wrong.")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(24, 16, "Try this question again [Y/N]? ")) << t.screen_text();
  t.settle();
  EXPECT_TRUE(t.contains("EXPLANATION OF INCORRECT ANSWER  B :")) << t.screen_text();
  EXPECT_TRUE(t.contains(kEscGlyph + "]0;OWNED" + kBellGlyph)) << t.screen_text();  // line 9
  EXPECT_TRUE(t.contains("nul   byte")) << t.screen_text();                         // line 7, NUL as a blank
  EXPECT_EQ(t.text_at(16, 16, 5), "HINT:");
  t.type("n");
  ASSERT_TRUE(t.wait_for(legend_shown)) << t.screen_text();
  t.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.wait_for_text(24, 16, "Quit to main menu [Y/N]? ")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text(2, 28, " Main Menu ")) << t.screen_text();
  // The wrong answer's tone may ring the bell; nothing else gets through.
  EXPECT_EQ(raw_controls(t.output(), /*bell_allowed=*/true), "");
  EXPECT_EQ(bad_utf8(t.output()), std::string::npos);
  EXPECT_EQ(f.read("T6A"), answer_file(80, {{1, 'B'}}));
}

}  // namespace
