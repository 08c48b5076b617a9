// The answer file kept current: every answer in the file before the next
// key is read; Erase asked before it is done; the error screens that name
// the answer file and what is wrong with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using examtest::ExamRun;
using examtest::kEnter;
using examtest::kEsc;
using examtest::made_answers;
using examtest::trimmed;
using Kind = rt::Outcome::Kind;

// Hands out the keys one at a time and notes the answer file as it is at
// the moment each key is read.
struct KeyedRun {
  explicit KeyedRun(ExamRun& run, std::vector<std::string> keys) : keys_(std::move(keys)) {
    run.h().respond([this, &run](const rt::Screen&) {
      if (next_ >= keys_.size()) return std::string();
      files_.push_back(testutil::read_file(run.answer_path()));
      return keys_[next_++];
    });
  }
  // The file when key i was read.
  const std::string& file_at(std::size_t i) const { return files_.at(i); }

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
  std::vector<std::string> files_;
};

std::string wrong_letter(const testtwo::PairData& pair, int q) { return pair.answer_key[q - 1] == 'A' ? "B" : "A"; }
std::string right_letter(const testtwo::PairData& pair, int q) { return std::string(1, pair.answer_key[q - 1]); }

TEST(SaveAsYouGo, EveryAnswerIsInTheFileBeforeTheNextKeyIsRead) {
  const testtwo::PairData& pair = testtwo::pair_6a();
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    // Key index -> the records the file holds when that key is read.
    std::map<std::size_t, std::map<int, std::string>> file_at;
  };
  const std::string wrong = wrong_letter(pair, 1);
  const std::string right = right_letter(pair, 1);
  const Case cases[] = {
      {"Testing Mode: a letter, then a changed one, then the next question",
       {"a", "a", "B", kEnter, "D", "C", kEnter, "E"},
       {{3, {{1, "B"}}}, {5, {{1, "B"}, {2, "D"}}}, {6, {{1, "B"}, {2, "C"}}}}},
      {"Testing Mode: P", {"a", "a", "P", kEnter}, {{3, {{1, "P"}}}}},
      {"Learning Mode: the first attempt, kept when the second is right",
       {"a", "b", wrong, " ", "Y", right, " "},
       {{3, {{1, wrong}}}, {4, {{1, wrong}}}, {6, {{1, wrong}}}}},
      {"Learning Mode: P", {"a", "b", "P", kEnter}, {{3, {{1, "P"}}}}},
  };
  for (const Case& c : cases) {
    ExamRun run(pair);
    KeyedRun keyed(run, c.keys);
    run.run();
    for (const auto& [at, records] : c.file_at)
      EXPECT_EQ(keyed.file_at(at), made_answers(80, records)) << c.what << ", at key " << at;
  }
}

const std::string kErasePrompt = "Erase the answers of Sections 1 and 2 [Y/N]? ";

TEST(EraseAsks, OnlyYErases) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // after "b"
    bool erased;
    bool quits;
  };
  const Case cases[] = {
      {"y", {"y"}, true, false},
      {"Y", {"Y"}, true, false},
      {"n", {"n"}, false, false},
      {"Enter takes the default N", {kEnter}, false, false},
      {"another letter", {"x"}, false, false},
      {"B again", {"b"}, false, false},
      {"a blank", {" "}, false, false},
      {"Esc, then N at the quit dialog", {kEsc, "n"}, false, false},
      {"Esc, then Y at the quit dialog", {kEsc, "y"}, false, true},
  };
  const std::string file = made_answers(80, {{3, "C"}, {40, "P"}});
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a(), file);
    run.h().key("b");
    for (const std::string& k : c.keys) run.h().key(k);
    const rt::Outcome out = run.run();

    const rt::Screen& asked = run.h().screens_at_keys().at(1);
    EXPECT_EQ(asked.text_at(23, 1, 80), std::string(80, '\xC4')) << c.what;
    EXPECT_EQ(asked.cell(23, 1).fg, 11) << c.what;
    EXPECT_EQ(trimmed(asked, 24), std::string(15, ' ') + kErasePrompt + " N") << c.what;
    EXPECT_EQ(asked.cell(24, 16).fg, 11) << c.what;
    const int default_col = 16 + static_cast<int>(kErasePrompt.size());
    EXPECT_EQ(asked.text_at(24, default_col, 3), " N ") << c.what;
    EXPECT_EQ(asked.cell(24, default_col).fg, 0) << c.what;
    EXPECT_EQ(asked.cell(24, default_col).bg, 11) << c.what;
    // The menu stays as it was while the question is asked.
    EXPECT_EQ(trimmed(asked, 7), std::string(24, ' ') + "[B]   Erase existing answers") << c.what;

    if (c.quits) {
      EXPECT_EQ(out.started, "HUB6") << c.what;
      EXPECT_EQ(testutil::read_file(run.answer_path()), file) << c.what;
      continue;
    }
    EXPECT_EQ(out.kind, Kind::kIdle) << c.what;
    const rt::Screen& s = run.h().screen();
    EXPECT_EQ(trimmed(s, 23), "") << c.what;
    EXPECT_EQ(trimmed(s, 24), "") << c.what;
    EXPECT_EQ(trimmed(s, 5), std::string(24, ' ') + "[A]   Take test") << c.what;
    if (c.erased) {
      EXPECT_EQ(testutil::read_file(run.answer_path()), testutil::lines(80, "-")) << c.what;
      EXPECT_EQ(trimmed(s, 7), std::string(24, ' ') + "[Esc] Quit to main menu") << c.what;
      EXPECT_EQ(run.h().sounds().size(), 81u) << c.what << ": the beep and a click per question";
    } else {
      EXPECT_EQ(testutil::read_file(run.answer_path()), file) << c.what;
      EXPECT_EQ(trimmed(s, 7), std::string(24, ' ') + "[B]   Erase existing answers") << c.what;
      EXPECT_EQ(trimmed(s, 9), std::string(24, ' ') + "[Esc] Quit to main menu") << c.what;
      EXPECT_TRUE(run.h().sounds().empty()) << c.what << ": no refusal, no clicks";
    }
  }
}

TEST(EraseAsks, AfterNoTheMenuTakesItsKeysAsBefore) {
  ExamRun run(testtwo::pair_6a(), made_answers(80, {{1, "A"}}));
  run.h().keys("bn").keys("by").keys("a");
  run.run();
  EXPECT_EQ(testutil::read_file(run.answer_path()), testutil::lines(80, "-"));
  EXPECT_EQ(run.h().screen().text_at(4, 16, 16), "[A] Testing Mode");
}

TEST(EraseAsks, ForTheSecondPairItNamesItsSections) {
  ExamRun run(testtwo::pair_6b(), made_answers(65, {{1, "A"}}));
  run.h().keys("b");
  run.run();
  EXPECT_EQ(trimmed(run.h().screen(), 24), std::string(15, ' ') + "Erase the answers of Sections 4 and 5 [Y/N]?  N");
}

// The error screen of a damaged answer file: the cells of the error screen
// as before, and in rows it leaves free what is wrong and which file.
TEST(DamagedAnswerFile, TheErrorScreenNamesTheFileAndWhatIsWrong) {
  struct Case {
    const char* what;
    int number;
    std::string words;
  };
  const Case cases[] = {
      {"short", 62, "T6A is short: it holds fewer than the 80 answers of the test."},
      {"directory", 75, "T6A is a folder, not an answer file."},
      {"missing", 53, "T6A is missing."},
  };
  for (const Case& c : cases) {
    ExamRun run(testtwo::pair_6a());
    const std::string what = c.what;
    std::filesystem::remove(run.answer_path());
    if (what == "short") testutil::write_file(run.answer_path(), testutil::lines(40, "A"));
    if (what == "directory") std::filesystem::create_directory(run.answer_path());
    run.h().key(" ");
    const rt::Outcome out = run.run();
    EXPECT_EQ(out.kind, Kind::kEnded) << c.what;
    EXPECT_EQ(out.status, 1) << c.what;
    const rt::Screen& err = run.h().screens_at_keys().at(0);
    EXPECT_EQ(trimmed(err, 12), std::string(21, ' ') + "Error" + std::string(20, ' ') + " " + std::to_string(c.number))
        << c.what;
    EXPECT_EQ(trimmed(err, 24), std::string(15, ' ') + "Hit any key to continue ... ...") << c.what;
    EXPECT_EQ(trimmed(err, 1), "") << c.what;
    EXPECT_EQ(trimmed(err, 15), std::string(11, ' ') + c.words) << c.what;
    const std::string file_row = trimmed(err, 16);
    EXPECT_EQ(file_row.substr(0, 17), std::string(11, ' ') + "File: ") << c.what;
    EXPECT_TRUE(file_row.ends_with("/T6A")) << file_row;
    EXPECT_EQ(trimmed(err, 18), std::string(11, ' ') + "The file is left as it is.") << c.what;
    if (what == "short") {
      EXPECT_EQ(testutil::read_file(run.answer_path()), testutil::lines(40, "A"));
    } else if (what == "directory") {
      EXPECT_TRUE(std::filesystem::is_directory(run.answer_path()));
    }
  }
}

TEST(DamagedAnswerFile, TheFileRowKeepsItsEndWhenThePathIsLong) {
  // A long working folder: the row shows the end of the path, which names
  // the file.
  testutil::TempDir dir;
  std::filesystem::path deep = dir.path();
  for (int i = 0; i < 6; ++i) deep /= std::string(20, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  testutil::write_file(deep / "T6A", testutil::lines(3, "A"));
  rt::Headless h(deep);
  h.key(" ");
  h.run([](rt::System& s) { exam::run_module(s, testtwo::pair_6a()); }, "EXAM6A");
  const std::string row = trimmed(h.screens_at_keys().at(0), 16);
  EXPECT_LE(row.size(), 80u);
  EXPECT_TRUE(row.ends_with("/T6A")) << row;
  EXPECT_NE(row.find("File: ..."), std::string::npos) << row;
}

// Runs the module with the keys given, then, when they have run out, does
// `fault` and types `next`, and a blank on every screen after it; notes
// the screens at those keys.
std::vector<rt::Screen> run_with_fault(ExamRun& run, const std::string& keys, const std::function<void()>& fault,
                                       const std::string& next, rt::Outcome& out) {
  run.h().keys(keys);
  bool done = false;
  std::vector<rt::Screen> after;
  run.h().respond([&](const rt::Screen& screen) -> std::string {
    if (!done) {
      done = true;
      fault();
      return next;
    }
    after.push_back(screen);
    return after.size() > 4 ? "" : " ";
  });
  out = run.run();
  return after;
}

// A link planted by another user in place of T6A (made here by root, who
// may give a link away), at the start or while the test runs: the error
// screen says what it is, and nothing is read or written through it.
TEST(DamagedAnswerFile, ALinkOfAnotherUserIsNamedAndNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link away";
  for (bool at_start : {true, false}) {
    SCOPED_TRACE(at_start ? "at the load" : "at a save");
    ExamRun run(testtwo::pair_6a());
    testutil::TempDir notes;
    testutil::write_file(notes / "notes", "the student's notes\n");
    const auto plant = [&] {
      std::filesystem::remove(run.answer_path());
      std::filesystem::create_symlink(notes / "notes", run.answer_path());
      ASSERT_EQ(::lchown(run.answer_path().c_str(), 65534, 65534), 0);
    };
    rt::Outcome out;
    std::vector<rt::Screen> screens;
    if (at_start) {
      plant();
      screens = run_with_fault(
          run, "", [] {}, " ", out);
      screens.insert(screens.begin(), run.h().screens_at_keys().at(0));
    } else {
      screens = run_with_fault(run, "aa", plant, "B", out);
    }
    EXPECT_EQ(out.kind, Kind::kEnded);
    EXPECT_EQ(out.status, 1);
    ASSERT_FALSE(screens.empty());
    const rt::Screen& err = screens.front();
    EXPECT_EQ(trimmed(err, 12), std::string(21, ' ') + "Error" + std::string(20, ' ') + " 77");
    EXPECT_EQ(trimmed(err, 15), std::string(11, ' ') + "T6A is a link owned by another user; it is not followed.");
    EXPECT_TRUE(trimmed(err, 16).ends_with("/T6A")) << trimmed(err, 16);
    EXPECT_EQ(trimmed(err, 18), std::string(11, ' ') + "The file it points to is left as it is.");
    EXPECT_EQ(trimmed(err, 24), std::string(15, ' ') + "Hit any key to continue ... ...");
    EXPECT_EQ(testutil::read_file(notes / "notes"), "the student's notes\n");
    EXPECT_TRUE(std::filesystem::is_symlink(run.answer_path()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(notes.path()), {}), 1);
  }
}

// The working folder removed while the test runs: each error screen says
// so, names the folder, and what could not be done there.
TEST(RemovedFolder, TheErrorScreenSaysWhatHappenedAndNamesTheFolder) {
  const std::string kAnswered4 = "A\rA\rA\rA\rA";  // questions 1 to 5, the last one waiting for Enter
  struct Case {
    const char* what;
    std::string keys;               // before the folder goes
    std::string next;               // the key after
    std::vector<std::string> told;  // row 18 of each error screen, in order
  };
  const Case cases[] = {
      {"before the start", "", " ", {"T6A cannot be read."}},
      {"at the save of an answer", "aa", "B", {"The answers cannot be saved in T6A."}},
      {"at the texts of question 6, then at the save",
       "aa" + kAnswered4,
       "\r",
       {"SAT6A1 cannot be read.", "The answers cannot be saved in T6A."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExamRun run(testtwo::pair_6a());
    const std::filesystem::path folder = run.answer_path().parent_path();
    const auto remove = [&] { std::filesystem::remove_all(folder); };
    rt::Outcome out;
    std::vector<rt::Screen> screens;
    if (c.keys.empty()) {
      remove();
      screens = run_with_fault(
          run, "", [] {}, " ", out);
      screens.insert(screens.begin(), run.h().screens_at_keys().at(0));
    } else {
      screens = run_with_fault(run, c.keys, remove, c.next, out);
    }
    EXPECT_EQ(out.kind, Kind::kEnded);
    EXPECT_EQ(out.status, 1);
    ASSERT_GE(screens.size(), c.told.size());
    for (std::size_t i = 0; i < c.told.size(); ++i) {
      const rt::Screen& err = screens[i];
      EXPECT_EQ(trimmed(err, 12), std::string(21, ' ') + "Error" + std::string(20, ' ') + " 53") << i;
      EXPECT_EQ(trimmed(err, 15), std::string(11, ' ') + "The working folder has been removed while the test ran.")
          << i;
      EXPECT_EQ(trimmed(err, 16), std::string(11, ' ') + "Folder: " + folder.string()) << i;
      EXPECT_EQ(trimmed(err, 18), std::string(11, ' ') + c.told[i]) << i;
      EXPECT_EQ(trimmed(err, 19), std::string(11, ' ') + "Start trevanic again to set the folder up anew.") << i;
      EXPECT_EQ(trimmed(err, 24), std::string(15, ' ') + "Hit any key to continue ... ...") << i;
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing made anew";
  }
}

}  // namespace
