// HISTORY as an attacker or a careless user leaves it: a planted link, a
// hard link, a named pipe, a folder, a huge file, lines of hostile values.
// Nothing is written through it, nothing waits on it, nothing holds it
// whole, and the module menu says once what is wrong with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "exam/fixture.h"
#include "facts/test_two.h"
#include "support/testutil.h"
#include "testtwo/history.h"
#include "testtwo/pairs.h"

namespace {

namespace fs = std::filesystem;
namespace history = testtwo::history;
using examtest::ExamRun;
using examtest::kEsc;
using examtest::trimmed;
using history::State;
using Records = std::vector<std::string>;

const std::string kHistory(history::kFileName);

// The process ends (SIGALRM's default) if a run waits on a file: a hang
// fails the test binary instead of holding it until ctest gives up.
class Watchdog {
 public:
  // alarm() holds one timer per process, so a second Watchdog alive at the same time would restart
  // the 60 seconds, and the first of the two destroyed would cancel the timer for both.
  Watchdog() { ::alarm(60); }
  ~Watchdog() { ::alarm(0); }
  // A copy's destructor would cancel the alarm while the original still relies on it.
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

// The loaded answers of the keep() calls: pair-wide numbers from 1.
Records loaded(Records r) {
  // Index 0 is a filler so that question n lies at index n: 80 answers of pair 6A become 81
  // entries, question 1 at index 1. The parameter is a copy, so the caller's list keeps its own
  // numbering from 0.
  r.insert(r.begin(), std::string());
  return r;
}

std::string join(const Records& r) {
  std::string out;
  for (const auto& line : r) out += line + "\r\n";
  return out;
}

// An attempt as the programs write it.
history::Attempt attempt(const std::string& pair, const std::string& letter) {
  // Pair 6A has 80 questions in sections 1 and 2 (45 + 35), pair 6B has 65 in sections 4 and 5 (40
  // + 25). The counts call each question omitted whatever the letter is: the tests below rely on
  // parse() accepting that, as long as the counts add up to the section's questions.
  const bool a = pair == "6A";
  history::Attempt t;
  t.time = "2026-12-24 09:35:12";
  t.pair = pair;
  t.answers = Records(a ? 80 : 65, letter);
  t.other_pair = a ? "6B" : "6A";
  t.other_answers = Records(a ? 65 : 80, "-");
  t.sections = a ? std::array<history::SectionCount, 2>{{{1, 0, 0, 45}, {2, 0, 0, 35}}}
                 : std::array<history::SectionCount, 2>{{{4, 0, 0, 40}, {5, 0, 0, 25}}};
  t.scaled = {200, 200};
  return t;
}

// --- The planted files ---

// What a test leaves as HISTORY; `outside` stands for a file of the
// student's elsewhere (~/.bashrc), which must stay as it was.
struct Planted {
  const char* name;
  State state;
  std::string words;  // what the module menu says is wrong
  std::function<void(const fs::path& dir, const fs::path& outside)> plant;
  // Checks that HISTORY and the outside file are as planted.
  std::function<void(const fs::path& dir, const fs::path& outside)> untouched;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of dumping the bytes of the struct.
void PrintTo(const Planted& p, std::ostream* os) { *os << p.name; }

const std::string kOutside = "export PATH=/usr/bin\n";

void outside_as_it_was(const fs::path& outside) { EXPECT_EQ(testutil::read_file(outside / "bashrc"), kOutside); }

const std::vector<Planted>& planted() {
  static const std::vector<Planted> rows = {
      {"a link to a file", State::kLink, "HISTORY is a link",
       [](const fs::path& dir, const fs::path& out) { fs::create_symlink(out / "bashrc", dir / kHistory); },
       [](const fs::path& dir, const fs::path& out) {
         // is_symlink() looks at the name itself and does not follow it, so this fails if the link
         // was replaced by a regular file, even when the file outside stayed whole.
         EXPECT_TRUE(fs::is_symlink(dir / kHistory));
         outside_as_it_was(out);
       }},
      {"a link to a file not there", State::kLink, "HISTORY is a link",
       [](const fs::path& dir, const fs::path& out) { fs::create_symlink(out / "new", dir / kHistory); },
       [](const fs::path& dir, const fs::path& out) {
         EXPECT_TRUE(fs::is_symlink(dir / kHistory));
         // Opening the dangling link for writing with creation allowed would make "new" appear
         // outside. symlink_status() does not follow links, so anything at that name is noticed,
         // even another link.
         EXPECT_FALSE(fs::exists(fs::symlink_status(out / "new")));
       }},
      {"a link to a history", State::kLink, "HISTORY is a link",
       [](const fs::path& dir, const fs::path& out) {
         // The target is a well-formed history, so a refusal can rest only on HISTORY being a
         // link, not on its content. Its answers "E" differ from the "B" and "A" used by the
         // tests, so an append that followed the link would not be dropped as a repeat and would
         // show in the file.
         testutil::write_file(out / "HISTORY", history::line_of(attempt("6A", "E")) + "\n");
         fs::create_symlink(out / "HISTORY", dir / kHistory);
       },
       [](const fs::path&, const fs::path& out) {
         EXPECT_EQ(testutil::read_file(out / "HISTORY"), history::line_of(attempt("6A", "E")) + "\n");
       }},
      {"a hard link", State::kHardLink, "HISTORY is a hard link to another file",
       [](const fs::path& dir, const fs::path& out) { fs::create_hard_link(out / "bashrc", dir / kHistory); },
       [](const fs::path& dir, const fs::path& out) {
         // The two checks cover different ways to go wrong: a new file renamed over HISTORY would
         // bring the count down to 1, and a write in place would change the text of bashrc.
         EXPECT_EQ(fs::hard_link_count(dir / kHistory), 2u);
         outside_as_it_was(out);
       }},
      {"a named pipe", State::kPipe, "HISTORY is a named pipe, not a file",
       [](const fs::path& dir, const fs::path&) { ASSERT_EQ(::mkfifo((dir / kHistory).c_str(), 0644), 0); },
       [](const fs::path& dir, const fs::path&) { EXPECT_TRUE(fs::is_fifo(dir / kHistory)); }},
      {"a folder", State::kFolder, "HISTORY is a folder, not a file",
       [](const fs::path& dir, const fs::path&) { fs::create_directory(dir / kHistory); },
       [](const fs::path& dir, const fs::path&) { EXPECT_TRUE(fs::is_empty(dir / kHistory)); }},
  };
  return rows;
}

// GoogleTest builds a new object for each test and row, so each gets its own outside folder, and
// the alarm runs from before SetUp() until the object is destroyed.
class PlantedHistory : public testing::TestWithParam<Planted> {
 protected:
  // bashrc has to exist before a row is planted: a hard link cannot be made to a file that is not
  // there.
  void SetUp() override { testutil::write_file(outside_ / "bashrc", kOutside); }
  // A run of pair 6A over answers all "B", with the file planted.
  void plant(ExamRun& run) {
    // The other pair is stored as 65 unanswered questions. The parent of path("") is the run's own
    // folder, the one that also holds T6B and HISTORY.
    testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
    GetParam().plant(run.path("").parent_path(), outside_.path());
  }
  void untouched(ExamRun& run) { GetParam().untouched(run.path("").parent_path(), outside_.path()); }
  testutil::TempDir outside_;
  Watchdog watchdog_;
};

TEST_P(PlantedHistory, TheFirstAnswerIsSavedAndNothingIsWrittenThroughIt) {
  const Planted& p = GetParam();
  ExamRun run(testtwo::pair_6a(), join(Records(80, "B")));
  plant(run);
  // Take test, Testing Mode, C at question 1, then the quit dialog and Y.
  run.h().keys("aac").key(kEsc).key("y");
  // HUB6 being started shows that the quit went its normal way in spite of the planted file.
  const rt::Outcome out = run.run();
  EXPECT_EQ(out.started, "HUB6") << p.name;
  // The answers come back without the filler entry, so question 1 is at index 0 here, unlike in
  // the lists given to keep().
  Records want(80, "B");
  want[0] = "C";
  EXPECT_EQ(run.answers(), want) << p.name;
  untouched(run);

  // The menu told what is wrong, on its row 25, in the highlight colours;
  // the rest of the menu is as without it.
  const rt::Screen& menu = run.h().screens_at_keys().at(0);
  // The menu adds its own ending to the words of what_is_wrong(); Learning Mode and the erase add
  // others, so each test builds the full sentence for its own case.
  const std::string words = p.words + ": this attempt is not kept in it.";
  EXPECT_EQ(trimmed(menu, 25), " " + words) << p.name;
  EXPECT_EQ(menu.cell(25, 2).fg, 11) << p.name;
  EXPECT_EQ(menu.cell(25, 2).bg, 0) << p.name;
  // Columns count from 1 and the sentence starts at column 2, so its last letter is at 1 + its
  // length. "HISTORY is a link: this attempt is not kept in it." has 50 letters and ends at column
  // 51.
  EXPECT_EQ(menu.cell(25, 1 + static_cast<int>(words.size())).fg, 11) << p.name;
  // The same answers without a HISTORY give the menu to compare with. Row 25 must be blank there,
  // or the message would be covering something; rows 1 to 24 and the cursor must match.
  ExamRun clean(testtwo::pair_6a(), join(Records(80, "B")));
  clean.h().keys("a");
  clean.run();
  const rt::Screen& plain = clean.h().screens_at_keys().at(0);
  EXPECT_EQ(trimmed(plain, 25), "") << "a row the menu leaves blank";
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(menu.row_text(r), plain.row_text(r)) << p.name << ", row " << r;
  EXPECT_EQ(menu.cursor_row(), plain.cursor_row()) << p.name;
  EXPECT_EQ(menu.cursor_col(), plain.cursor_col()) << p.name;
}

// One screen is recorded per key read: the menu, the mode screen, then the menu again. The last
// key, x, is there only so that the second menu is recorded as screens[2].
TEST_P(PlantedHistory, TheMenuTellsItOnceARun) {
  ExamRun run(testtwo::pair_6a(), join(Records(80, "B")));
  plant(run);
  // Take test, back from the mode screen to the menu, and a key there.
  run.h().keys("acx");
  run.run();
  const auto& screens = run.h().screens_at_keys();
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(trimmed(screens[0], 25), "");
  // This makes sure that the third screen really is the menu; a blank row 25 on some other screen
  // would prove nothing.
  EXPECT_EQ(trimmed(screens[2], 5), std::string(24, ' ') + "[A]   Take test");
  EXPECT_EQ(trimmed(screens[2], 25), "") << "told once a run";
}

// Learning Mode replaces timed answers only after they are kept in HISTORY. With keep() refused,
// going on would lose them, so the yes leads back to the mode screen with a message.
TEST_P(PlantedHistory, LearningModeOverTimedAnswersDoesNotBeginAndTheAnswersStay) {
  const Planted& p = GetParam();
  ExamRun run(testtwo::pair_6a(), join(Records(80, "B")));
  plant(run);
  run.h().keys("abyx");  // Take test, Learning Mode, yes, then a key there
  run.run();
  EXPECT_EQ(run.answers(), Records(80, "B")) << p.name;
  untouched(run);
  // Index 3 is the screen at the fourth key, x, so it shows what the y before it led to.
  const rt::Screen& s = run.h().screens_at_keys().at(3);
  EXPECT_EQ(trimmed(s, 25), " " + p.words + ": the answers are not replaced.") << p.name;
  EXPECT_EQ(s.cell(25, 2).fg, 11);
  // Still the mode screen.
  EXPECT_EQ(trimmed(s, 22), std::string(15, ' ') + "[C] Return to previous screen") << p.name;
}

// An erase follows the same rule as Learning Mode: the stored answers are thrown away only once
// HISTORY holds them. Here they cannot be kept, so the yes changes nothing on disk.
TEST_P(PlantedHistory, AnEraseDoesNotGoAheadAndTheAnswersStay) {
  const Planted& p = GetParam();
  ExamRun run(testtwo::pair_6a(), join(Records(80, "B")));
  plant(run);
  run.h().keys("byx");  // Erase, yes, then a key at the menu
  run.run();
  EXPECT_EQ(run.answers(), Records(80, "B")) << p.name;
  untouched(run);
  const rt::Screen& s = run.h().screens_at_keys().at(2);
  EXPECT_EQ(trimmed(s, 25), " " + p.words + ": the answers are not erased.") << p.name;
  EXPECT_EQ(s.cell(25, 2).fg, 11);
  // Still the full menu, and no click of an erase.
  EXPECT_EQ(trimmed(s, 7), std::string(24, ' ') + "[B]   Erase existing answers") << p.name;
  // The loop also passes when the run made no sound at all; it rules out just the 50 Hz one.
  for (const rt::Sound& sound : run.h().sounds()) EXPECT_NE(sound.hz, 50) << p.name;
}

// Calls the history functions directly, without the module's screens, so that a refusal is shown
// to come from them. Each entry point has to report the same state as look(), whether it reads or
// writes.
TEST_P(PlantedHistory, KeepAppendAndReadRefuseItAndSayWhy) {
  const Planted& p = GetParam();
  testutil::TempDir dir;
  testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
  p.plant(dir.path(), outside_.path());
  EXPECT_EQ(history::look(dir.path()).state, p.state) << p.name;
  // The answers "A" are not those of any planted history, so a refusal cannot be confused with
  // skipping a repeat.
  const history::Kept kept = history::keep(dir.path(), "6A", loaded(Records(80, "A")));
  EXPECT_EQ(kept.state, p.state) << p.name;
  EXPECT_EQ(history::what_is_wrong(kept), p.words) << p.name;
  EXPECT_EQ(history::append(dir.path(), attempt("6A", "A")).state, p.state) << p.name;
  int seen = 0;
  // The callback returns true to ask for the next attempt; ++seen > 0 counts and says "go on" in
  // one expression. For the row linking to a real history, zero calls prove that the link was not
  // followed for reading either.
  const history::ReadResult read = history::for_each(dir.path(), [&seen](history::Attempt&&) { return ++seen > 0; });
  EXPECT_EQ(read.file.state, p.state) << p.name;
  EXPECT_EQ(seen, 0) << p.name;
  // read() has no state to return, so a refused file looks the same as an empty history. A caller
  // who must tell them apart needs for_each() or look().
  EXPECT_TRUE(history::read(dir.path()).empty()) << p.name;
  p.untouched(dir.path(), outside_.path());
}

// Test names may hold only letters and digits, so blanks are dropped and the letter after each
// becomes a capital: "a link to a file" gives "ALinkToAFile". Names of new rows must stay free of
// punctuation and be different from each other once the blanks are gone.
INSTANTIATE_TEST_SUITE_P(Rows, PlantedHistory, testing::ValuesIn(planted()),
                         [](const testing::TestParamInfo<Planted>& row) {
                           std::string name;
                           bool up = true;
                           for (const char* c = row.param.name; *c; ++c) {
                             if (*c == ' ') {
                               up = true;
                               continue;
                             }
                             // toupper() is undefined for a negative char, hence the cast to
                             // unsigned char first.
                             name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
                             up = false;
                           }
                           return name;
                         });

TEST(HistoryLook, AWritableFileOfItsOwnOrNoneIsNothingWrong) {
  testutil::TempDir dir;
  // The folder is still empty here: a missing HISTORY counts as fine, since the append that
  // follows creates it.
  EXPECT_TRUE(history::look(dir.path()).ok());
  ASSERT_TRUE(history::append(dir.path(), attempt("6A", "A")).ok());
  EXPECT_TRUE(history::look(dir.path()).ok());
  EXPECT_EQ(history::read(dir.path()).size(), 1u);
  EXPECT_EQ(history::what_is_wrong({}), "");
  // For kFailed the words also depend on the errno kept beside the state; ENOSPC is worded as a
  // full disk.
  EXPECT_EQ(history::what_is_wrong({State::kFailed, ENOSPC}), "HISTORY cannot be written (the disk is full)");
}

// --- Hostile values ---

// A line the programs write, as text, with one value replaced.
std::string with(const std::string& key, const std::string& value) {
  // The new value goes in exactly as given, so a JSON text needs its own quotes ("\"6C\"") while a
  // number does not ("1e300"). That freedom lets the tests write values of the wrong type.
  std::string line = history::line_of(attempt("6A", "B"));
  // The opening quote is part of the search, so "answers" does not match inside "other_answers",
  // nor "pair" inside "other_pair".
  const std::string at = "\"" + key + "\":";
  const std::size_t from = line.find(at);
  EXPECT_NE(from, std::string::npos) << key;
  const std::size_t start = from + at.size();
  std::size_t end = start;
  int depth = 0;
  bool quoted = false;
  for (; end < line.size(); ++end) {
    // Finds the end of the old value. Commas inside brackets or quotes belong to it; a comma at
    // depth 0 ends it. For "sections" the commas between the counts lie at depth 2 and the one
    // between the two objects at depth 1, so the scan runs on to the comma after the closing
    // bracket.
    const char c = line[end];
    if (quoted) {
      // The next quote is taken as the end of the text, which holds because the values of
      // attempt() contain no escaped quote.
      quoted = c != '"';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // A closing bracket at depth 0 belongs to the object around the value: the value was the
      // last one of the line.
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  return line.substr(0, start) + value + line.substr(end);
}

// Builds a JSON list of n answers with one odd entry at index `at`, from 0; the default -1 matches
// no index. answers_json(3, "B", "F", 1) gives ["B","F","B"].
std::string answers_json(int n, const std::string& letter, const std::string& odd = "", int at = -1) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + "\"" + (i == at ? odd : letter) + "\"";
  return out + "]";
}

// The section numbers are those of pair 6A, the pair of the line that with() changes; the caller
// supplies the three counts of each section.
std::string sections_json(const std::string& first, const std::string& second) {
  return "[{\"section\":1," + first + "},{\"section\":2," + second + "}]";
}

TEST(HostileValues, ALineWithAValueTheProgramsNeverWriteIsNoAttempt) {
  // Values at the edge of what is allowed must pass first. They show that with() leaves a readable
  // line, so that the refusals below come from the value and not from a broken line.
  ASSERT_TRUE(history::parse(with("verbal", "200")));
  ASSERT_TRUE(history::parse(with("math", "800")));
  ASSERT_TRUE(history::parse(with(
      "sections", sections_json("\"right\":45,\"wrong\":0,\"omitted\":0", "\"right\":0,\"wrong\":35,\"omitted\":0"))));
  ASSERT_TRUE(history::parse(with("answers", answers_json(80, "P", "E", 3))));
  struct Case {
    const char* what;
    std::string line;
  };
  // Many rows are right in all but one respect, so that one check alone can refuse them. The
  // counts -1 + 1 + 45 still make 45; the list starting with the number 1 still has 80 entries;
  // the time with an escape still has 19 characters once decoded; section 4 comes with counts that
  // fit section 1.
  const Case cases[] = {
      {"a score of 1e300", with("verbal", "1e300")},
      {"a score of 2147483647", with("verbal", "2147483647")},
      {"a score of -2147483648", with("math", "-2147483648")},
      {"a score of 18446744073709551615", with("math", "18446744073709551615")},
      {"a score of 1e400", with("math", "1e400")},
      {"a score of 199", with("verbal", "199")},
      {"a score of 801", with("math", "801")},
      {"a score of 600.0", with("verbal", "600.0")},
      {"a score as text", with("verbal", "\"600\"")},
      {"a score of null", with("math", "null")},
      {"a count beyond its section", with("sections", sections_json("\"right\":46,\"wrong\":0,\"omitted\":0",
                                                                    "\"right\":0,\"wrong\":0,\"omitted\":35"))},
      {"a count below zero", with("sections", sections_json("\"right\":-1,\"wrong\":1,\"omitted\":45",
                                                            "\"right\":0,\"wrong\":0,\"omitted\":35"))},
      {"a count of 2147483647", with("sections", sections_json("\"right\":2147483647,\"wrong\":0,\"omitted\":0",
                                                               "\"right\":0,\"wrong\":0,\"omitted\":35"))},
      {"counts that are not the section's questions",
       with("sections",
            sections_json("\"right\":1,\"wrong\":0,\"omitted\":0", "\"right\":0,\"wrong\":0,\"omitted\":35"))},
      {"a count of 1e300", with("sections", sections_json("\"right\":1e300,\"wrong\":0,\"omitted\":0",
                                                          "\"right\":0,\"wrong\":0,\"omitted\":35"))},
      {"a section of another pair",
       with("sections",
            "[{\"section\":4,\"right\":0,\"wrong\":0,\"omitted\":45},{\"section\":2,\"right\":0,"
            "\"wrong\":0,\"omitted\":35}]")},
      {"one section", with("sections", "[{\"section\":1,\"right\":0,\"wrong\":0,\"omitted\":45}]")},
      {"sections not a list", with("sections", "{\"section\":1}")},
      {"answers one short", with("answers", answers_json(79, "B"))},
      {"answers one too many", with("answers", answers_json(81, "B"))},
      {"an answer F", with("answers", answers_json(80, "B", "F", 10))},
      {"an answer in small letters", with("answers", answers_json(80, "B", "b", 10))},
      {"an answer of two letters", with("answers", answers_json(80, "B", "AB", 10))},
      {"an empty answer", with("answers", answers_json(80, "B", "", 10))},
      {"an answer of an escape", with("answers", answers_json(80, "B", "\\u001b[2J", 10))},
      {"an answer that is a number", with("answers", "[1," + answers_json(79, "B").substr(1))},
      {"the other pair's answers short", with("other_answers", answers_json(64, "-"))},
      {"the other pair's answer G", with("other_answers", answers_json(65, "-", "G", 0))},
      {"an unknown pair", with("pair", "\"6C\"")},
      {"the other pair the same", with("other_pair", "\"6A\"")},
      {"an unknown other pair", with("other_pair", "\"7B\"")},
      {"a time of words", with("time", "\"yesterday\"")},
      {"a time of month 13", with("time", "\"2026-13-01 09:00:00\"")},
      {"a time of hour 24", with("time", "\"2026-12-24 24:00:00\"")},
      {"a time with an escape", with("time", "\"2026-12-24 09:35:1\\u001b\"")},
      {"a time that is a number", with("time", "20261224")},
      {"a list, not an object", "[" + history::line_of(attempt("6A", "B")) + "]"},
      {"nested deep", std::string(5000, '[') + std::string(5000, ']')},
  };
  // The text is cut to 200 characters because the nested row alone is 10,000 brackets long.
  for (const Case& c : cases) EXPECT_FALSE(history::parse(c.line)) << c.what << ": " << c.line.substr(0, 200);
}

TEST(HostileValues, ReadSkipsAndCountsThemAndKeepsTheRest) {
  testutil::TempDir dir;
  const std::string good = history::line_of(attempt("6A", "B"));
  // The unusable lines stand between two good ones, so the reader has to go on past them to reach
  // the attempt of 6B. Three are counted: the score 1e300, the score 2147483647 and the answer
  // "Z".
  testutil::write_file(dir / kHistory, good + "\n" + with("verbal", "1e300") + "\n" + with("math", "2147483647") +
                                           "\n\n" + with("answers", answers_json(80, "B", "Z", 0)) + "\n" +
                                           history::line_of(attempt("6B", "C")) + "\n");
  std::vector<std::string> pairs;
  const history::ReadResult r = history::for_each(dir.path(), [&pairs](history::Attempt&& a) {
    pairs.push_back(a.pair);
    return true;
  });
  // Unusable lines are no fault of the file: its state stays ok and the count of skipped lines is
  // the one sign of them.
  EXPECT_TRUE(r.file.ok());
  EXPECT_EQ(pairs, (std::vector<std::string>{"6A", "6B"}));
  EXPECT_EQ(r.skipped, 3) << "the empty line is no line";
}

// --- Long lines and a huge file ---

TEST(LongLines, TheLongestLineTheProgramsWriteIsFarWithinTheBound) {
  history::Attempt a = attempt("6A", "P");
  a.sections = {{{1, 45, 0, 0}, {2, 35, 0, 0}}};
  a.scaled = {800, 800};
  a.other_answers = Records(65, "E");
  const std::size_t longest = history::line_of(a).size();
  EXPECT_LT(longest, 900u);
  // Each line holds the answers of both pairs, 80 + 65 = 145 entries of one letter, so its length
  // hardly varies. The wide margin keeps a real attempt from being dropped as too long.
  EXPECT_GT(history::kMaxLineBytes, 16 * longest);
}

// Files with lines longer than the bound: every reader skips them and
// reads the lines around them.
TEST(LongLines, ALineLongerThanTheBoundIsSkippedByEveryReader) {
  const std::string x = history::line_of(attempt("6A", "B"));
  const std::string y = history::line_of(attempt("6B", "C"));
  // A whole attempt made too long by blanks inside it is no attempt either.
  const std::string padded = "{" + std::string(history::kMaxLineBytes, ' ') + x.substr(1);
  ASSERT_FALSE(history::parse(padded));
  struct Case {
    const char* what;
    std::string content;
    long attempts, skipped;
  };
  const std::string mb(1 << 20, 'x');
  const Case cases[] = {
      {"a megabyte between two attempts", x + "\n" + mb + "\n" + y + "\n", 2, 1},
      {"a megabyte at the end, no line end", x + "\n" + y + "\n" + mb, 2, 1},
      {"a padded attempt at the end", y + "\n" + x + "\n" + padded + "\n", 2, 1},
      {"one byte over the bound", x + "\n" + std::string(history::kMaxLineBytes + 1, 'x') + "\n", 1, 1},
      {"a megabyte first", mb + "\n" + x + "\n", 1, 1},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    // x holds "-" for all 65 answers of 6B, and T6B says the same, so the attempt that keep()
    // would write has the answers of x for both pairs.
    testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
    testutil::write_file(dir / kHistory, c.content);
    long n = 0;
    // Reads from the start of the file, whereas keep() below searches from its end; the two have
    // to agree on what to skip.
    const history::ReadResult r = history::for_each(dir.path(), [&n](history::Attempt&&) { return ++n > 0; });
    EXPECT_EQ(n, c.attempts) << c.what;
    EXPECT_EQ(r.skipped, c.skipped) << c.what;
    // From the end: the latest attempt of 6A, x, is found past the long
    // line, so the same answers are not kept twice.
    EXPECT_TRUE(history::keep(dir.path(), "6A", loaded(Records(80, "B"))).ok()) << c.what;
    // Comparing the whole content also shows that no line end was added after an unfinished last
    // line when there was nothing to append.
    EXPECT_EQ(testutil::read_file(dir / kHistory), c.content) << c.what << ": kept twice";
  }
}

// The latest attempt of the pair lies anywhere across the reads from the
// end: past many lines of the other pair, across a block's edge.
TEST(LongLines, TheLatestAttemptOfThePairIsFoundWhereverItLies) {
  const std::string x = history::line_of(attempt("6A", "B"));
  const std::string y = history::line_of(attempt("6B", "C"));
  std::string others;
  while (others.size() < 200 * 1024) others += y + "\n";
  // Moves x across the block's edge in steps of 37 bytes. At pad 0 the edge lies right behind the
  // line end of x; at pad 37 the last 36 bytes of x and its line end are in the last block and the
  // rest in the one before; once pad passes the length of x, the whole line is in the last block.
  for (std::size_t pad = 0; pad < x.size() + 400; pad += 37) {
    // Lines after x reaching a block's edge (64 KiB from the end) within x.
    const std::size_t after = 64 * 1024 - pad;
    std::string tail;
    while (tail.size() + y.size() + 1 <= after) tail += y + "\n";
    tail += std::string(after - tail.size() - 1, '#') + "\n";
    // With nothing before it, x is the first line of the file and the search has to reach the very
    // start. With `others` on both sides, more than 200 KiB of lines of 6B follow the tail, so
    // several blocks are read before x turns up.
    for (const std::string& before : {std::string(), others}) {
      testutil::TempDir dir;
      testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
      const std::string content = before + x + "\n" + tail + (before.empty() ? "" : others);
      testutil::write_file(dir / kHistory, content);
      // The two calls need each other: the first must add nothing as x has these answers, and the
      // second, with other answers, shows that keep() does write to this same file.
      ASSERT_TRUE(history::keep(dir.path(), "6A", loaded(Records(80, "B"))).ok());
      EXPECT_EQ(testutil::read_file(dir / kHistory).size(), content.size()) << "pad " << pad << ": kept twice";
      ASSERT_TRUE(history::keep(dir.path(), "6A", loaded(Records(80, "D"))).ok());
      const std::string now = testutil::read_file(dir / kHistory);
      ASSERT_GT(now.size(), content.size()) << "pad " << pad;
      // The old content must be an unchanged beginning of the new one: an attempt is added at the
      // end and nothing before it is rewritten.
      EXPECT_EQ(now.substr(0, content.size()), content);
      // Takes what was added, less its line end: with 1000 bytes before and 1800 now, 799 bytes
      // from offset 1000. Two added lines would not parse as one attempt, so this also shows that
      // there is just one.
      const std::optional<history::Attempt> last =
          history::parse(now.substr(content.size(), now.size() - 1 - content.size()));
      ASSERT_TRUE(last) << "pad " << pad;
      EXPECT_EQ(last->answers, Records(80, "D"));
    }
  }
}

// Peak resident memory of this process from now on, in kB, through
// /proc/self/clear_refs (which sets the peak back to the current size).
class PeakMemory {
 public:
  // The order matters: the peak is reset first and the current size read after it, so that growth
  // is measured from the same moment.
  PeakMemory() {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    // The stream buffers the write, so a refusal by the kernel shows only after the flush; testing
    // the stream before it would report success too early.
    reset.flush();
    ok_ = static_cast<bool>(reset);
    start_ = read("VmRSS:");
  }
  // Both steps have to work: read() gives -1 when the status file lacks the line, and then start_
  // is not above 0.
  bool ok() const { return ok_ && start_ > 0; }
  long grown_kb() const { return read("VmHWM:") - start_; }

 private:
  static long read(const std::string& key) {
    std::ifstream in("/proc/self/status");
    // A line looks like "VmRSS:    5120 kB"; stol() skips the blanks after the key and stops at
    // the unit, giving 5120.
    for (std::string line; std::getline(in, line);)
      if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    return -1;
  }
  bool ok_ = false;
  long start_ = 0;
};

// 100,000 attempts (about 80 MB), both pairs in turn, the last of 6A
// holding answers of "E".
void huge_history(const fs::path& dir) {
  const std::string a = history::line_of(attempt("6A", "E")) + "\n";
  const std::string b = history::line_of(attempt("6B", "C")) + "\n";
  std::FILE* f = std::fopen((dir / kHistory).c_str(), "wb");
  // ASSERT_TRUE returns from this function only, not from the test that called it, and it compiles
  // only in a function returning void.
  ASSERT_TRUE(f);
  // The file ends with a line of 6B, the last of 6A just before it, so a search from the end finds
  // either pair within the last two lines.
  for (int i = 0; i < 50000; ++i) {
    std::fwrite(a.data(), 1, a.size(), f);
    std::fwrite(b.data(), 1, b.size(), f);
  }
  std::fclose(f);
}

TEST(HugeHistory, LearningModeOverTimedAnswersReadsOnlyWhatTheAppendNeeds) {
  ExamRun run(testtwo::pair_6a(), join(Records(80, "B")));
  testutil::write_file(run.path("T6B"), testutil::lines(65, "-"));
  huge_history(run.path("").parent_path());
  const auto size = fs::file_size(run.path(kHistory));
  // 70 MiB is well above the 16 MiB of growth allowed below; with a small file the memory check
  // would pass even if the file were read whole.
  ASSERT_GT(size, 70u << 20);
  // Learning Mode over the timed answers, Y, and an answer.
  run.h().keys("abyc").key(kEsc).key("y");
  // Created after the file is written and the keys are set, so that the growth measured is that of
  // the run and not of the preparation.
  const PeakMemory peak;
  EXPECT_EQ(run.run().started, "HUB6");
  // Learning Mode goes on from the stored answers here: question 1 changes to "C" and the other 79
  // stay "B".
  Records want(80, "B");
  want[0] = "C";
  EXPECT_EQ(run.answers(), want);
  // One line more, at the end: the timed answers Learning Mode replaced.
  const auto now = fs::file_size(run.path(kHistory));
  ASSERT_GT(now, size);
  std::ifstream in(run.path(kHistory), std::ios::binary);
  // Starts reading at the old end of the file, so `last` holds just what the run added.
  in.seekg(static_cast<std::streamoff>(size));
  std::string last;
  std::getline(in, last);
  // The new size is the old one plus this line and its line end, which rules out a second line.
  EXPECT_EQ(now, size + last.size() + 1);
  const std::optional<history::Attempt> kept = history::parse(last);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->answers, Records(80, "B"));
  // Memory stays flat: far less than the file.
  if (!peak.ok()) GTEST_SKIP() << "no /proc/self/clear_refs here: the peak memory is not measured";
  EXPECT_LT(peak.grown_kb(), 16 * 1024) << "the run's peak memory grew by " << peak.grown_kb() << " kB";
}

TEST(HugeHistory, TheSameAnswersAtTheEndAreNotKeptAgain) {
  testutil::TempDir dir;
  testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
  huge_history(dir.path());
  const auto size = fs::file_size(dir / kHistory);
  EXPECT_TRUE(history::keep(dir.path(), "6A", loaded(Records(80, "E"))).ok());
  // No T6A is stored in this folder, and the last attempt of 6B must be recognised as the same all
  // the same.
  EXPECT_TRUE(history::keep(dir.path(), "6B", loaded(Records(65, "C"))).ok());
  EXPECT_EQ(fs::file_size(dir / kHistory), size);
}

}  // namespace
