// The class report over a small class of its own (no question texts are
// read): every count against REVIEW61 and REVIEW62 run headless in each
// student's folder, each format against its golden file, names with
// hostile bytes, and the NAME file read as untrusted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "review/analysis.h"
#include "runtime/headless.h"
#include "support/testutil.h"
#include "testtwo/class_report.h"

namespace {

namespace fs = std::filesystem;
namespace rp = testtwo::report;
using Records = std::vector<std::string>;

// A value set in the environment wins over the path built in as TREVANIC_SOURCE, and an empty
// value counts as unset. The golden files are read, and in an update run written, under the folder
// this returns.
fs::path source_dir() {
  const char* dir = std::getenv("TREVANIC_SOURCE_DIR");
  return dir && *dir ? fs::path(dir) : fs::path(TREVANIC_SOURCE);
}

// The last record gets its CR LF too, so 80 one-letter records make a file of 240 bytes.
std::string join(const Records& r) {
  std::string out;
  for (const auto& line : r) out += line + "\r\n";
  return out;
}

// Questions count from 1 but records from 0, so the answer to question q is r[q - 1]. A test that
// edits the result has to allow for that step.
Records keyed(const test_two::Pair& p) {
  Records r;
  for (int q = 1; q <= p.question_count(); ++q) r.emplace_back(1, p.key_letter(q));
  return r;
}

// Every third wrong (the next letter), every fifth passed, every eleventh
// not answered, one lower-case letter.
Records mixed(const test_two::Pair& p, int shift) {
  // The key letters have to be there first, since a wrong answer is worked out from the right one:
  // E gives 'A' + (4 + 1) % 5, which wraps round to A.
  Records r = keyed(p);
  for (std::size_t i = 0; i < r.size(); ++i) {
    // With shift 0 this picks i = 1, 4, 7 and so on, that is questions 2, 5 and 8; another shift
    // moves the pattern, so that two students miss different questions.
    if ((i + static_cast<std::size_t>(shift)) % 3 == 1)
      r[i] = std::string(1, static_cast<char>('A' + (r[i][0] - 'A' + 1) % 5));
    // Where the patterns meet, the later line wins: with shift 0, i = 7 is made wrong and then
    // passed. The wrong letters must come first, because a P run through the formula above would
    // turn into B, (15 + 1) % 5 being 1.
    if ((i + static_cast<std::size_t>(shift)) % 5 == 2) r[i] = "P";
    // This pattern does not move with shift and overrides both others: i = 10 is first made wrong
    // with shift 0 and ends as "-".
    if (i % 11 == 10) r[i] = "-";
  }
  // Written last so that no pattern can replace it. With shift 1 the record at index 1 was a P
  // until here.
  r[static_cast<std::size_t>(shift)] = "b";
  return r;
}

// One student of the test class. The records are what make_class writes out, and kind decides
// which of them it uses.
struct Member {
  const char* folder;
  int kind;  // 0: answer files, 1: no files, 2: T6B cut short
  Records t6a, t6b;
  // Null means that no NAME file is written and the student goes by the folder's name.
  const char* name_file = nullptr;
};

// Both make_class and the count of takers in the first test call this, so the folders and the
// expected numbers come from one list. A change here also alters the output held in the golden
// files.
std::vector<Member> members() {
  // Pair 6A has 80 questions and 6B has 65. A file of nothing but "-" is complete, yet counts as
  // not answered.
  const Records none_a(80, "-"), none_b(65, "-");
  return {
      {"all_right", 0, keyed(test_two::k6A), keyed(test_two::k6B)},
      {"all_omitted", 0, none_a, none_b},
      {"mixed", 0, mixed(test_two::k6A, 0), mixed(test_two::k6B, 1)},
      {"second_pair_only", 0, none_a, mixed(test_two::k6B, 2), "Ana Lima"},
      {"damaged", 2, keyed(test_two::k6A), {}},
      {"no_answers", 1, {}, {}},
      {"mixed_again", 0, mixed(test_two::k6A, 2), keyed(test_two::k6B)},
  };
}

// The class in a folder of its own, one sub-folder per student.
std::vector<fs::path> make_class(const testutil::TempDir& dir) {
  // The paths keep the order of members(), which lets a test compare folder k with student k of
  // the report.
  std::vector<fs::path> out;
  for (const Member& m : members()) {
    const fs::path f = dir / m.folder;
    fs::create_directory(f);
    if (m.kind != 1) testutil::write_file(f / "T6A", join(m.t6a));
    if (m.kind == 0) testutil::write_file(f / "T6B", join(m.t6b));
    // 30 records where 65 belong. T6A of the same student is whole, so this also shows that one
    // bad file marks the student as damaged.
    if (m.kind == 2) testutil::write_file(f / "T6B", testutil::lines(30, "-"));
    if (m.name_file) testutil::write_file(f / "NAME", std::string(m.name_file) + "\n");
    out.push_back(f);
  }
  return out;
}

// Students are read in the order of the folders, and the first test relies on finding them in that
// order in the report.
rp::ClassReport read_class(const std::vector<fs::path>& folders) {
  std::vector<rp::Student> students;
  for (const fs::path& f : folders) students.push_back(rp::read_student(f));
  return rp::build_class(std::move(students));
}

// What REVIEW61 or REVIEW62 shows of a folder: the summary's counts, the
// skill-area rows, and the questions listed as answered incorrectly.
struct Shown {
  int right = 0, wrong = 0, score = 0;
  struct AreaRow {
    std::string name;
    int priority, total, right;
  };
  std::vector<AreaRow> areas;
  // Question numbers alone would not do as a key, since both programs' lists are later added up in
  // one map; the section tells them apart.
  std::set<std::pair<int, int>> incorrect;  // section, question
};

// Reads the five columns that end at last, so 34 means columns 30 to 34. Leading blanks are
// skipped by stoi, which throws if no digits follow, and that fails the test.
int number_at(const rt::Screen& s, int row, int last) { return std::stoi(s.text_at(row, last - 4, 5)); }

Shown shown_by(const fs::path& dir, const testtwo::Subject& subject, const char* program) {
  // The three Enters are queued before the program starts, so it runs to its end without waiting.
  // The screens kept at the key reads then give the summary (index 1) and the skill areas (index
  // 2); at() throws if the program ended before reaching them.
  rt::Headless h(dir);
  h.key("\r").key("\r").key("\r");
  h.run([&](rt::System& sys) { review::run_analysis(sys, subject); }, program);
  Shown out;
  const auto& screens = h.screens_at_keys();
  out.right = number_at(screens.at(1), 8, 34);
  out.wrong = number_at(screens.at(1), 8, 43);
  out.score = number_at(screens.at(1), 8, 53);
  for (int r = 3; r <= 22; ++r) {
    const std::string row = screens.at(2).row_text(r);
    // Ruled lines and rows with a blank name field hold no numbers, and stoi would throw on them.
    if (row.find("----") != std::string::npos || row.substr(19, 3) == "   ") continue;
    std::string name = row.substr(19, 25);
    // The padding has to go, because the names are later compared with the report's own area
    // names.
    name.erase(name.find_last_not_of(' ') + 1);
    out.areas.push_back(
        {name, std::stoi(row.substr(44, 4)), std::stoi(row.substr(49, 5)), std::stoi(row.substr(55, 5))});
  }
  // The third Enter leads to the list; with none there, out of the program.
  const rt::Screen& last = h.screen();
  if (last.text_at(3, 25, 30) == "QUESTIONS ANSWERED INCORRECTLY") {
    int section = 0;
    for (int r = 5; r <= 22; ++r) {
      const std::string row = last.row_text(r);
      if (row.find("Print out") != std::string::npos) break;
      // A heading gives the section for the question rows under it, up to the next heading.
      if (row.substr(33, 7) == "SECTION") {
        section = std::stoi(row.substr(41, 2));
        continue;
      }
      // Reading stops at the first thing that is not a number, so a blank row adds nothing.
      std::istringstream in(row.substr(21, 37));
      for (int q; in >> q;) out.incorrect.insert({section, q});
    }
  }
  return out;
}

// The expected numbers are read off the screens of the two analysis programs, run in each answered
// student's folder. The first loop compares student by student and fills the two maps as it goes;
// the checks per question and per area after it need those maps complete.
TEST(ClassReport, EveryCountIsTheScoreAnalysisOfEachStudentsFolder) {
  testutil::TempDir dir;
  const std::vector<fs::path> folders = make_class(dir);
  const rp::ClassReport c = read_class(folders);
  const testtwo::Subject* subjects[] = {&testtwo::verbal(), &testtwo::math()};
  const char* programs[] = {"REVIEW61", "REVIEW62"};
  std::map<std::pair<int, int>, int> wrong_by_question;  // from the screens
  std::map<std::pair<std::size_t, std::string>, int> right_by_area;
  ASSERT_EQ(c.students.size(), folders.size());
  for (std::size_t k = 0; k < folders.size(); ++k) {
    const rp::Student& s = c.students[k];
    // Students without answers or with damaged files add nothing to the maps, just as they must
    // add nothing to the class counts.
    if (s.state != rp::Student::State::kAnswered) continue;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string what = folders[k].filename().string() + ", " + programs[i];
      const Shown shown = shown_by(folders[k], *subjects[i], programs[i]);
      const rp::SubjectReport& r = s.subjects[i];
      if (r.answered) {
        EXPECT_EQ(r.tally.right, shown.right) << what;
        EXPECT_EQ(r.tally.wrong, shown.wrong) << what;
        EXPECT_EQ(r.tally.scaled, shown.score) << what;
      }
      // The areas to work on: the screen's priorities 1-3 with a question
      // missed, in priority order.
      std::vector<std::string> expected;
      // For a subject not answered the loop does not run and expected stays empty, so reteach()
      // must then name no area. Within one priority the areas keep the order of the screen.
      for (int p = 1; p <= 3 && r.answered; ++p)
        for (const Shown::AreaRow& a : shown.areas)
          if (a.priority == p && a.total > a.right) expected.push_back(a.name);
      std::vector<std::string> got;
      for (std::string_view a : s.reteach(i)) got.emplace_back(a);
      EXPECT_EQ(got, expected) << what;
      for (const Shown::AreaRow& a : shown.areas) right_by_area[{i, a.name}] += a.right;
      for (const auto& q : shown.incorrect) ++wrong_by_question[q];
    }
  }
  // Per question: the wrong answers are those the screens list; right,
  // wrong and omitted make up its takers; the letters are the files'.
  for (const rp::Item& it : c.items) {
    const std::string what = "section " + std::to_string(it.section) + " question " + std::to_string(it.number);
    const auto listed = wrong_by_question.find({it.section, it.number});
    // A question absent from the map was on no student's list, so its count must be 0.
    EXPECT_EQ(it.wrong, listed == wrong_by_question.end() ? 0 : listed->second) << what;
    EXPECT_EQ(it.right + it.wrong + it.omitted, it.takers) << what;
    EXPECT_EQ(it.answered, it.right + it.wrong) << what;
    // Starts from the answers outside the five letter counters, so that the sum covers all that
    // was answered.
    int letters = it.other;
    for (int n : it.chose) letters += n;
    EXPECT_EQ(letters, it.answered) << what;
    // Counter 0 is A, so for a question with key D this compares chose[3] with the number right.
    EXPECT_EQ(it.chose[static_cast<std::size_t>(it.key - 'A')], it.right) << what;
  }
  // Takers: students with answers in the question's pair.
  const auto takers = [&](std::string_view pair) {
    // By the class above this gives 3 for pair 6A (all_right, mixed, mixed_again) and 4 for 6B,
    // where second_pair_only joins them. The damaged student is left out although T6A is full.
    int n = 0;
    for (const Member& m : members())
      if (m.kind == 0 && (pair == "6A" ? m.t6a : m.t6b) != Records(pair == "6A" ? 80 : 65, "-")) ++n;
    return n;
  };
  for (const rp::Item& it : c.items) EXPECT_EQ(it.takers, takers(it.pair)) << it.pair << " " << it.number;
  // Per area: the rights of the screens, added up.
  for (const rp::ClassArea& a : c.areas) {
    // The key is the subject's index, 0 for verbal and 1 for math, with the trimmed name, as
    // filled in the loop over the programs.
    const auto on_screens = right_by_area.find({a.subject, std::string(a.name)});
    EXPECT_EQ(a.right, on_screens == right_by_area.end() ? 0 : on_screens->second) << a.name;
  }
}

TEST(ClassReport, FoldersWithoutAnswersOrDamagedAreListedAndTheRestReported) {
  testutil::TempDir dir;
  const rp::ClassReport c = read_class(make_class(dir));
  std::map<std::string, const rp::Student*> by;
  // The pointers lead into c.students, so c must outlive the map. Students are found by the name
  // shown, which is why second_pair_only is looked up as Ana Lima.
  for (const rp::Student& s : c.students) by[s.name] = &s;
  EXPECT_EQ(by.at("all_omitted")->state, rp::Student::State::kNoAnswers);
  EXPECT_EQ(by.at("no_answers")->state, rp::Student::State::kNoAnswers);
  EXPECT_EQ(by.at("damaged")->state, rp::Student::State::kDamaged);
  EXPECT_EQ(by.at("damaged")->problem, "T6B is damaged (it ends too soon)");
  EXPECT_EQ(by.at("Ana Lima")->state, rp::Student::State::kAnswered);  // from its NAME file
  EXPECT_FALSE(by.at("Ana Lima")->subjects[0].answered == false);      // section 4 is verbal
  // A path that cannot be read as a student's folder does not throw; the reason comes back in the
  // student's problem text.
  const rp::Student missing = rp::read_student(dir / "nowhere");
  EXPECT_EQ(missing.state, rp::Student::State::kDamaged);
  EXPECT_EQ(missing.problem, "is missing");
  testutil::write_file(dir / "a_file", "x");
  EXPECT_EQ(rp::read_student(dir / "a_file").problem, "is not a folder");
}

TEST(ClassReport, TheMostChosenWrongLetterAndTheHardestQuestions) {
  testutil::TempDir dir;
  // Three students: question 1 (key A) drew B twice and A once, question 2
  // (key D) was right for all; questions 3-7 were passed by everyone.
  std::vector<fs::path> folders;
  const char* first[] = {"B", "A", "B"};
  for (int k = 0; k < 3; ++k) {
    // All answers start out right, so the few changes below are the only ones that move the
    // counts.
    Records a = keyed(test_two::k6A);
    a[0] = first[k];
    for (std::size_t q = 2; q < 7; ++q) a[q] = "P";
    const fs::path f = dir / ("s" + std::to_string(k));
    fs::create_directory(f);
    testutil::write_file(f / "T6A", join(a));
    testutil::write_file(f / "T6B", join(Records(65, "-")));
    folders.push_back(f);
  }
  const rp::ClassReport c = read_class(folders);
  EXPECT_EQ(c.items[0].most_wrong, 'B');
  EXPECT_EQ(c.items[0].chose, (std::array<int, 5>{1, 2, 0, 0, 0}));
  EXPECT_EQ(c.items[1].most_wrong, 0);
  EXPECT_EQ(c.items[1].share_right(), 1.0);
  // Indexes 2 to 6 are questions 3 to 7. Their share right is 0, against 1/3 for question 1, so
  // they take all five places.
  for (std::size_t q = 2; q < 7; ++q) {
    EXPECT_TRUE(c.items[q].hardest) << q;
    EXPECT_EQ(c.items[q].share_omitted(), 1.0);
  }
  EXPECT_FALSE(c.items[0].hardest);  // the sixth hardest: five are marked
  // Items run through 6A first, at 0 to 79, so 80 is the first question of 6B. With no takers
  // there is nothing to divide by, and the share is empty instead of 0.
  EXPECT_EQ(c.items[80].takers, 0);  // pair 6B: nobody
  EXPECT_EQ(c.items[80].share_right(), std::nullopt);
}

// The golden files hold the class in each format; TREVANIC_UPDATE_GOLDEN=1
// writes them afresh (to be read over before they are committed).
TEST(ClassReport, EachFormatMatchesItsGoldenFile) {
  // It is enough that the variable exists; its value is not looked at.
  const bool update = std::getenv("TREVANIC_UPDATE_GOLDEN") != nullptr;
  testutil::TempDir dir;
  const rp::ClassReport c = read_class(make_class(dir));
  const std::pair<const char*, std::string> outputs[] = {
      {"txt", rp::class_text(c)}, {"csv", rp::class_csv(c)}, {"json", rp::class_json(c)}, {"html", rp::class_html(c)}};
  for (const auto& [ext, text] : outputs) {
    const fs::path golden = source_dir() / "tests/report/golden" / (std::string("class.") + ext);
    // The comparison below then reads back what was just written, so an update run passes whatever
    // the text is.
    if (update) testutil::write_file(golden, text);
    EXPECT_EQ(text, testutil::read_file(golden)) << golden;
  }
}

TEST(ClassReport, TextStaysWithinEightyColumnsAndJsonParses) {
  testutil::TempDir dir;
  std::vector<fs::path> folders = make_class(dir);
  // A name of 150 characters cannot fit on an 80-column line, so the text report has to deal with
  // it. The folder is a student like the others and must be in the JSON as well.
  const fs::path long_name = dir / std::string(150, 'x');
  fs::create_directory(long_name);
  testutil::write_file(long_name / "T6A", join(keyed(test_two::k6A)));
  testutil::write_file(long_name / "T6B", join(Records(65, "-")));
  folders.push_back(long_name);
  const rp::ClassReport c = read_class(folders);
  const std::string text = rp::class_text(c);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) EXPECT_LE(rp::columns(line), 80u) << line;
  const nlohmann::json doc = nlohmann::json::parse(rp::class_json(c));
  // 80 questions of pair 6A and 65 of 6B. The students counted next include those damaged or
  // without answers.
  EXPECT_EQ(doc["questions"].size(), 145u);
  EXPECT_EQ(doc["students"].size(), folders.size());
  EXPECT_EQ(doc["areas"].size(), static_cast<std::size_t>(testtwo::verbal().areas + testtwo::math().areas));
}

// A byte of out that no reader should receive: a control other than the
// line ends of its format, DEL, a C1 control (as UTF-8), or invalid UTF-8.
bool clean(const std::string& out, bool crlf) {
  // The result is false at the first such byte and true if there is none.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // A CR passes only in a CR LF format and directly before its LF. Any other CR falls through to
    // the control test below, as does a tab.
    if (c == '\n' || (crlf && c == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) continue;
    if (c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F are written in UTF-8 as C2 80 to C2 9F, so the second byte decides: C2 9B
    // is refused, while C2 A2, the cent sign, passes.
    if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) return false;
    if (c == 0xFF || c == 0xFE || c == 0xC0 || c == 0xC1) return false;
  }
  return true;
}

TEST(ClassReport, HostileNamesReachNoFormatRaw) {
  testutil::TempDir dir;
  struct Named {
    std::string folder, name_file;
  };
  // Two names come from the folder and one from a NAME file. That one is given its length, 39,
  // because it holds a NUL at which a plain literal would end: 28 bytes up to and including the
  // LF, then the 11 of "second line".
  const std::vector<Named> named = {
      {"=2+5\x1b[2J\x9b\xff", ""},
      {"plain", std::string("@SUM(1)\x1b]0;owned\x07\xc2\x9b\xef\xbf\xbe\0x\tz\r\nsecond line", 39)},
      {"-x\tname", ""},
  };
  std::vector<fs::path> folders;
  for (const Named& n : named) {
    const fs::path f = dir / n.folder;
    // Linux takes any byte but a slash and NUL in a file name, so escapes, tabs and 0xFF can
    // really turn up here.
    fs::create_directory(f);
    testutil::write_file(f / "T6A", join(mixed(test_two::k6A, 0)));
    testutil::write_file(f / "T6B", join(Records(65, "-")));
    if (!n.name_file.empty()) testutil::write_file(f / "NAME", n.name_file);
    folders.push_back(f);
  }
  const rp::ClassReport c = read_class(folders);
  const struct {
    const char* format;
    std::string out;
    bool crlf;
  } outputs[] = {{"text", rp::class_text(c), false},
                 {"csv", rp::class_csv(c), true},
                 {"json", rp::class_json(c), false},
                 {"html", rp::class_html(c), false}};
  for (const auto& o : outputs) {
    EXPECT_TRUE(clean(o.out, o.crlf)) << o.format;
    EXPECT_NE(o.out.find("\u2190]0;owned\u2022"), std::string::npos) << o.format << ": the NAME as glyphs";
    EXPECT_EQ(o.out.find("second"), std::string::npos) << o.format << ": only the first line is the name";
  }
  // Picked by position, as the JSON is below, so the order of the table above matters.
  const std::string& csv = outputs[1].out;
  // A spreadsheet may take a cell that starts with =, @ or - for a formula; the apostrophe in
  // front makes it text. The control bytes appear as their code page 437 glyphs, 0x1B as a left
  // arrow and a tab as a circle. The leading CR LF ties the match to the start of a row.
  EXPECT_NE(csv.find("\r\nstudent,'=2+5\u2190[2J\u00A2 ,answered,"), std::string::npos);
  EXPECT_NE(csv.find("\r\nstudent,'@SUM(1)\u2190]0;owned"), std::string::npos);
  EXPECT_NE(csv.find("\r\nstudent,'-x\u25CBname,"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::accept(outputs[2].out));
}

TEST(StudentName, TheFirstLineOfNameElseTheFoldersName) {
  struct Case {
    const char* what;
    // Gets the path of a NAME that does not exist yet, so a case can put a file, a link, a pipe or
    // a folder there.
    std::function<void(const fs::path& name)> make;
    std::string expected;  // empty: the folder's name
  };
  // Anything but an ordinary file with a non-blank first line must fall back to the folder's name.
  // The pipe has no writer, so a plain blocking open of it for reading would hang the test.
  const std::vector<Case> cases = {
      {"no NAME", [](const fs::path&) {}, ""},
      {"one line", [](const fs::path& p) { testutil::write_file(p, "Ana Lima\n"); }, "Ana Lima"},
      {"CR LF, then more", [](const fs::path& p) { testutil::write_file(p, "Ana\r\nBen\n"); }, "Ana"},
      {"no line end", [](const fs::path& p) { testutil::write_file(p, "Cy"); }, "Cy"},
      {"blank", [](const fs::path& p) { testutil::write_file(p, "   \n"); }, ""},
      {"empty", [](const fs::path& p) { testutil::write_file(p, ""); }, ""},
      {"longer than it reads", [](const fs::path& p) { testutil::write_file(p, std::string(5000, 'n')); },
       std::string(rp::kNameBytes, 'n')},
      {"a link to a file",
       [](const fs::path& p) {
         // The link's target is a readable file with a usable first line, so getting the folder's
         // name shows that the link was not followed.
         testutil::write_file(p.parent_path() / "secret", "the secret\n");
         fs::create_symlink(p.parent_path() / "secret", p);
       },
       ""},
      {"a pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, ""},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, ""},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so no NAME is left over from the one before.
    testutil::TempDir dir;
    const fs::path student = dir / "student7";
    fs::create_directory(student);
    c.make(student / "NAME");
    EXPECT_EQ(rp::student_name(student), c.expected.empty() ? "student7" : c.expected) << c.what;
    // Joining with "" adds a closing slash, and the filename() of such a path is empty; the
    // folder's name must still be found.
    EXPECT_EQ(rp::student_name(student / ""), c.expected.empty() ? "student7" : c.expected) << c.what << ", slash";
  }
}

}  // namespace
