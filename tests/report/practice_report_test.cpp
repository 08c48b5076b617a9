// Practice runs in HISTORY: `trevanic report --history` shows them beside the
// attempts in the file's order, in every format; a damaged practice line is
// skipped and counted, and the history of attempts reads past practice
// lines without counting them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "testtwo/history.h"

namespace {

namespace fs = std::filesystem;
namespace history = testtwo::history;
using E = testtwo::practice::Ended;

// Tests the practice lines at two levels: the history functions called directly, and the built
// program run through a shell. Both start from the one record of a_practice, which Folder writes
// between two attempts before the functions or the program read it back. The program's exit status
// and its two output streams are kept apart, so that the table can be checked in one and the
// notice of skipped lines in the other. The expected strings repeat the sample's date, questions
// and counts, so a change to the sample has to be carried into them.
struct Ran {
  int status = 0;
  std::string out;
  std::string err;
};

// The paths are quoted for the shell but arguments is not, so one string such as "--history
// --format=csv" reaches the program as two options.
Ran report(const fs::path& folder, const std::string& arguments) {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  // An empty variable counts as unset, and the folder fixed at build time is used.
  const std::string program = (fs::path(dir && *dir ? dir : TREVANIC_PROGRAM_DIR_BUILT) / "trevanic").string();
  const fs::path err = folder / ".err";
  const std::string command =
      "'" + program + "' --dir '" + folder.string() + "' report " + arguments + " 2>'" + err.string() + "'";
  Ran r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  // pclose waits for the program to end, so the error file is complete before it is read below.
  const int raw = ::pclose(p);
  // -1 lies outside the exit codes 0 to 255, so a program ended by a signal can't pass for one
  // that returned.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = testutil::read_file(err);
  fs::remove(err);
  return r;
}

// ended runs parallel to items: question 7 of 6A is the one that took a hint. Each ending occurs
// once, which gives the counts of 1, 1 and 1 out of 3 in the reports.
history::Practice a_practice() {
  history::Practice p;
  p.time = "2026-03-02 10:15:00";
  p.subject = "verbal";
  p.items = {{"6A", 2}, {"6A", 7}, {"6B", 3}};
  p.ended = {E::kFirstTry, E::kAfterHint, E::kShown};
  return p;
}

// A folder whose HISTORY holds an attempt, a practice run, a damaged practice
// line and a second attempt, in that order.
struct Folder {
  testutil::TempDir dir;
  Folder() {
    testutil::write_file(dir / "T6A", testutil::lines(80, "-"));
    testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
    std::vector<std::string> answers(80, "-");
    answers[0] = "A";
    // The two attempts are a day apart at the start of January 2026, before the practice run's
    // date in March. Sorting by time would put the practice run last, so its place in the middle
    // shows that the file's order is kept.
    history::Attempt first = *history::current(dir.path(), "6A", answers, 1767225600);
    answers[1] = "B";
    history::Attempt second = *history::current(dir.path(), "6A", answers, 1767312000);
    history::Practice damaged = a_practice();
    // The only change from the good record. The line keeps its leading word, so it is still taken
    // for a practice line, but one that can't be read.
    damaged.subject = "history";
    testutil::write_file(dir / "HISTORY", history::line_of(first) + "\n" + history::practice_line_of(a_practice()) +
                                              "\n" + history::practice_line_of(damaged) + "\n" +
                                              history::line_of(second) + "\n");
  }
};

TEST(PracticeLine, WrittenAndReadBack) {
  const history::Practice p = a_practice();
  const std::string line = history::practice_line_of(p);
  EXPECT_EQ(line.substr(0, 9), "practice ");
  // HISTORY holds one entry a line, and the caller adds the line end.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const std::optional<history::Practice> back = history::parse_practice(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->time, p.time);
  EXPECT_EQ(back->items, p.items);
  EXPECT_EQ(back->ended, p.ended);
  EXPECT_EQ(back->first_tries(), 1);
  EXPECT_FALSE(history::parse(line)) << "not an attempt";
}

TEST(PracticeLine, ValuesTheProgramsNeverWriteAreRefused) {
  // Drops the nine characters of "practice " so that the swaps work on the JSON alone.
  const std::string good = history::practice_line_of(a_practice()).substr(9);
  const std::vector<std::pair<std::string, std::string>> swaps = {
      {"\"verbal\"", "\"math\""},                      // verbal questions under math
      {"\"6B\",3", "\"6C\",3"},                        // no such pair
      {"\"6A\",7", "\"6A\",81"},                       // outside the pair
      {"\"6A\",7", "\"6A\",2"},                        // a question twice
      {"\"hint\"", "\"maybe\""},                       // no such ending
      {"2026-03-02 10:15:00", "2026-13-02 10:15:00"},  // no such month
      {"\"6A\",7", "\"6A\",7.5"},                      // not a whole number
  };
  for (const auto& [from, to] : swaps) {
    // A fresh copy each time, so a refusal comes from this one swap.
    std::string bad = good;
    // Stops the test if the written format no longer holds the text to swap; replace would throw
    // at npos.
    ASSERT_NE(bad.find(from), std::string::npos) << from;
    bad.replace(bad.find(from), from.size(), to);
    EXPECT_FALSE(history::parse_practice("practice " + bad)) << bad;
  }
  EXPECT_FALSE(
      history::parse_practice("practice {\"time\":\"2026-03-02 10:15:00\",\"subject\":\"verbal\","
                              "\"questions\":[]}"));
  EXPECT_FALSE(history::parse_practice(good)) << "without its word";
  EXPECT_FALSE(history::parse_practice("practice " + good.substr(0, good.size() / 2))) << "cut short";
}

TEST(PracticeLine, AttemptsReadPastThemUncountedBothKindsCountTheDamaged) {
  Folder f;
  int attempts = 0;
  // Even the damaged practice line leaves this count at 0; only the reader of both kinds, below,
  // reports it.
  EXPECT_EQ(history::for_each(f.dir.path(),
                              [&](history::Attempt&&) {
                                ++attempts;
                                return true;
                              })
                .skipped,
            0);
  EXPECT_EQ(attempts, 2);
  std::vector<std::string> order;
  const history::ReadResult both = history::for_each_entry(
      f.dir.path(),
      [&](history::Attempt&&) {
        order.push_back("attempt");
        return true;
      },
      [&](history::Practice&&) {
        order.push_back("practice");
        return true;
      });
  EXPECT_EQ(both.skipped, 1);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(order, (std::vector<std::string>{"attempt", "practice", "attempt"}));
  const auto latest = history::latest_practice(f.dir.path(), a_practice().items);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->first_tries(), 1);
  // Question 2 of 6A is part of the stored run, but a run is found by its whole list of questions,
  // not by a part of it.
  EXPECT_FALSE(history::latest_practice(f.dir.path(), std::vector<testtwo::practice::Item>{{"6A", 2}}));
}

TEST(PracticeReport, BesideTheAttemptsInFileOrderInEveryFormat) {
  Folder f;
  const Ran text = report(f.dir.path(), "--history");
  // A skipped line is no failure: the status stays 0.
  EXPECT_EQ(text.status, 0);
  const std::size_t one = text.out.find("\n1        "), practice = text.out.find("\npractice 2026-03-02 10:15:00"),
                    two = text.out.find("\n2        ");
  ASSERT_NE(practice, std::string::npos) << text.out;
  EXPECT_LT(one, practice) << text.out;
  EXPECT_LT(practice, two) << text.out;
  EXPECT_NE(text.out.find("10:15:00 Verbal   1 of 3 first try, 1 hint, 1 shown\n"), std::string::npos) << text.out;
  // end - at leaves out the line end, so a line of exactly 80 bytes passes.
  for (std::size_t at = 0, end; (end = text.out.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 80u) << text.out.substr(at, end - at);
  EXPECT_NE(text.err.find("skipped 1 line"), std::string::npos) << text.err;

  const Ran csv = report(f.dir.path(), "--history --format=csv");
  // The row ends in empty fields, and attempt 2 follows at once, so the damaged line leaves no row
  // behind.
  EXPECT_NE(csv.out.find("\r\npractice,2026-03-02 10:15:00,6A 6B,3,1,1,1,,,,,,,\r\n2,"), std::string::npos) << csv.out;

  const Ran json = report(f.dir.path(), "--history --format=json");
  EXPECT_NE(json.out.find("{\"attempt\": \"practice\", \"time\":\"2026-03-02 10:15:00\",\"subject\":\"verbal\","
                          "\"questions\":[[\"6A\",2,\"first\"],[\"6A\",7,\"hint\"],[\"6B\",3,\"shown\"]]}"),
            std::string::npos)
      << json.out;
  EXPECT_LT(json.out.find("\"attempt\": \"1\""), json.out.find("\"attempt\": \"practice\"")) << json.out;

  const Ran html = report(f.dir.path(), "--history --format=html");
  // Three cells and one spanning five make the row eight columns wide.
  EXPECT_NE(html.out.find("<tr><td>practice</td><td>2026-03-02 10:15:00</td><td>Verbal</td><td colspan=\"5\">1 of 3 "
                          "right at the first try, 1 after a hint, 1 shown</td></tr>"),
            std::string::npos)
      << html.out;
}

}  // namespace
