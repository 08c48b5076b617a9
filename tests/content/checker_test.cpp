// trevanic-check run as a program over folders that each test makes: a
// minimal valid folder of both pairs, and that folder with one fault put in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "facts/test_two.h"
#include "testtwo/question_view.h"
#include "tools/content_rules.h"

namespace {

namespace fs = std::filesystem;

// Test Two's pair data in the shape the made folders need.
struct PairData {
  std::string code;
  int questions;
  // Questions up to and including this one are verbal and carry five explanations; later ones are
  // math and carry a two-part solution.
  int verbal_last;
  // One letter for each question; question q, counted from 1, is at index q - 1.
  std::string key;
  int comparison_first;
  int comparison_last;
  // The numbers in the names of the directions files, in the order of the pair's blocks. The first
  // is singled out by Folder, which gives it max_pages pages.
  std::vector<int> directions;
  int max_pages;
};

// Flattens the shared facts, so that the made folders follow the same key, question counts and
// page limits as those facts. The returned values go in by position and must stay in the order of
// the fields.
PairData pair_data(const test_two::Pair& pair) {
  std::vector<int> directions;
  for (const test_two::Block& b : pair.blocks) directions.push_back(b.directions);
  return {std::string(pair.code),
          pair.question_count(),
          pair.first_section_last(),
          std::string(pair.key),
          pair.restricted_first(),
          pair.restricted_last(),
          directions,
          pair.directions_pages};
}

// Both live as long as the program, which the fault cases rely on: their lambdas hold references
// to these two objects.
const PairData pair_6a = pair_data(test_two::k6A);
const PairData pair_6b = pair_data(test_two::k6B);

// Indexed by choice, 0 for A to 3 for D. The checker wants this wording to the last period, and a
// comparison's choice E is an empty line instead.
const std::vector<std::string> comparison_choices{
    "(A) Column A is greater.",
    "(B) Column B is greater.",
    "(C) The two columns are equal.",
    "(D) The facts are not enough to decide.",
};

// A line of exactly n characters. Each 40-character row after the first
// starts with a blank, so that no row ends inside a word.
std::string of_length(std::size_t n, const std::string& start = "") {
  // The start text is taken as it stands, so one longer than 40 characters has to place its own
  // word break. The test for the last position keeps the filler from ending in a blank, which
  // would be a fault of its own: of_length(81) has blanks at indexes 0 and 40, but an x at index
  // 80. A start longer than n is cut by the resize.
  std::string line = start;
  while (line.size() < n) line += line.size() % 40 == 0 && line.size() + 1 < n ? ' ' : 'x';
  line.resize(n);
  return line;
}

std::string marker(char letter) { return std::string{'(', letter, ')'}; }

// Binary mode keeps CR LF as two bytes. A file that cannot be opened reads as an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The end follows the last line too, so a joined file has exactly as many line ends as lines.
std::string join(const std::vector<std::string>& lines, const std::string& end) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + end;
  return bytes;
}

// The twelve lines of pair-wide question q. Some questions carry a line at
// its longest allowed length, so that the valid folder pins every limit.
std::vector<std::string> question_lines(const PairData& pair, int q) {
  // Questions count from 1 and the key string from 0.
  const char key = pair.key[static_cast<std::size_t>(q - 1)];
  const bool comparison = q >= pair.comparison_first && q <= pair.comparison_last;
  const bool verbal = q <= pair.verbal_last;
  // One verbal question (1) and one regular math question (46) of 6A carry the longest lines: a
  // lead of 200, choice C of 80, a hint of 240, and then the key's explanation of 240 or solution
  // parts of 200 and 240.
  const bool longest = pair.code == "6A" && (q == 1 || q == 46);
  std::vector<std::string> lines;

  if (comparison) {
    lines.push_back("Column A: " + std::to_string(q) + " + 1   Column B: " + std::to_string(q + 1));
  } else {
    lines.push_back(longest ? of_length(200, "Lead ") : "What does question " + std::to_string(q) + " ask?");
  }
  for (int c = 0; c < 5; ++c) {
    const char letter = static_cast<char>('A' + c);
    if (comparison) {
      lines.push_back(c < 4 ? comparison_choices[static_cast<std::size_t>(c)] : "");
    } else {
      lines.push_back(longest && c == 2 ? of_length(80, "(C) ")
                                        : marker(letter) + " Choice " + std::string(1, letter) + ".");
    }
  }
  // Another letter's marker in the hint is no give-away.
  const char other = key == 'A' ? 'B' : 'A';
  // The 39 characters and the hyphen fill the first row of 40, and "a" opens the second. No blank
  // stands at the break, so this pins that a hyphen is enough to end a row.
  if (pair.code == "6B" && q == 1) {
    lines.push_back(of_length(39, "Hint ") + "-a row may end after a hyphen.");
  } else {
    lines.push_back(longest ? of_length(240, "Hint ") : "Compare with " + marker(other) + " first.");
  }
  if (verbal) {
    for (int c = 0; c < 5; ++c) {
      const char letter = static_cast<char>('A' + c);
      // Only the key letter's explanation may say "Correct:", and it has to.
      if (letter == key) {
        lines.push_back(longest ? of_length(240, marker(letter) + " Correct: ")
                                : marker(letter) + " Correct: it fits the sentence.");
      } else {
        // "Incorrect:" holds "correct:", but not "Correct:".
        lines.push_back(marker(letter) + " Incorrect: it misses the point.");
      }
    }
  } else {
    lines.push_back(longest ? of_length(200, "Step one ") : "Step one.");
    lines.push_back(longest ? of_length(240, "Step two ") : "Step two.");
    lines.insert(lines.end(), {"", "", ""});
  }
  return lines;
}

// Pages of a directions file; a page tied to questions (PageTie) holds its
// heading on its fifth line.
std::vector<std::string> directions_lines(int pages, const std::map<int, std::string>& headings = {}) {
  std::vector<std::string> lines{std::to_string(pages)};
  for (int p = 1; p <= pages; ++p) {
    lines.push_back("Directions, page " + std::to_string(p) + ".");
    // The start text runs past one row but breaks well: its first 40 characters end with the blank
    // after "of".
    lines.push_back(of_length(80, "Answer each question with the letter of the best choice "));
    // The first part with its three blanks is 40 characters long, so "(F)" opens the second row of
    // the line.
    lines.push_back("Choose (A) when the first is greater;   (F) and ( B) are no markers.");
    lines.push_back("(F) is no marker either.");
    const auto heading = headings.find(p);
    // The text after the heading shows that a line need only begin with it. A page without a tie
    // gets an empty line here, so all pages stay nine lines long.
    lines.push_back(heading != headings.end() ? heading->second + " of the made folder" : "");
    for (int j = 6; j <= 9; ++j) lines.push_back("");
  }
  return lines;
}

// The tied pages of a pair's directions file, by page, and how many pages
// the file needs for them.
std::map<int, std::string> tied_headings(const test_two::Pair& pair, int number) {
  // Ordered by page, so that the last entry is the highest tied page; Folder takes its page count
  // from there.
  std::map<int, std::string> out;
  for (const test_two::PageTie& t : pair.page_ties)
    if (pair.block_of(t.first)->directions == number) out[t.page] = std::string(t.heading);
  return out;
}

// The status is the exit status of the shell's command, or -1 when the shell itself did not exit
// normally.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs the checker through the shell, with both outputs sent to files in scratch and read back.
// The arguments are passed as they stand, so a caller quotes its own paths, and the files lie
// outside the folder under check.
Result run_checker(const std::string& arguments, const fs::path& scratch) {
  const fs::path out = scratch / "checker.out";
  const fs::path err = scratch / "checker.err";
  // A checker that hangs (on a named pipe) fails the test instead of
  // holding it up.
  const std::string command =
      "timeout 60 '" TREVANIC_CHECK "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
  // std::system returns a wait status, not an exit status, so it has to be unpacked. A run stopped
  // by timeout exits with 124, which no test expects.
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_all(out), read_all(err)};
}

// A content folder in a fresh temporary directory, valid until a test
// breaks it. Files are kept as bytes and written by write().
class Folder {
 public:
  // Fills files_ in memory only; nothing is in the data folder until write() runs. A test can
  // therefore break the content first and check it afterwards.
  Folder() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the finished name is
    // read from the same string.
    std::string pattern = (fs::temp_directory_path() / "trevanic-check-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    scratch_ = pattern;
    // The content goes one level down, which leaves scratch_ for the checker's output and for a
    // named pipe without adding files to the folder under check.
    dir_ = scratch_ / "data";
    for (const PairData* pair : {&pair_6a, &pair_6b}) {
      // Five questions to a file, numbered from 0: 80 questions give SAT6A0 to SAT6A15, 65 give
      // SAT6B0 to SAT6B12.
      for (int g = 0; g < pair->questions / 5; ++g) {
        std::vector<std::string> lines;
        for (int s = 1; s <= 5; ++s) {
          // Question numbers run through the whole pair: file 2 starts at 5 * 2 + 1 = 11. Five
          // questions of twelve lines make the 60 lines of a file.
          const auto question = question_lines(*pair, 5 * g + s);
          lines.insert(lines.end(), question.begin(), question.end());
        }
        // One question file and one directions file in CR LF: both ends are fine.
        files_["SAT" + pair->code + std::to_string(g)] = join(lines, g == 0 && pair == &pair_6b ? "\r\n" : "\n");
      }
      for (int number : pair->directions) {
        // The first directions file of each pair has as many pages as the
        // module holds; a file with tied pages reaches the last of them.
        const auto headings = tied_headings(pair == &pair_6a ? test_two::k6A : test_two::k6B, number);
        // The first file tries the page limit itself, a file without ties gets a single page, and
        // another ends at its last tied page so that the page F1 opens at exists. headings is not
        // empty where rbegin() is used.
        const int pages = number == pair->directions.front() ? pair->max_pages
                          : headings.empty()                 ? 1
                                                             : headings.rbegin()->first;
        files_["MESS" + pair->code + std::to_string(number)] =
            join(directions_lines(pages, headings), number == 5 && pair == &pair_6b ? "\r\n" : "\n");
      }
      // A fresh answer file: one dash for each question, with the CR LF ends that the checker
      // demands of answer files.
      files_["T" + pair->code] = join(std::vector<std::string>(static_cast<std::size_t>(pair->questions), "-"), "\r\n");
    }
  }
  ~Folder() {
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code error;
    fs::remove_all(scratch_, error);
  }
  // A copy would share scratch_, and the first of the two destroyed would delete the other's
  // files.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Gives the content itself for editing. at() throws for a name the folder does not hold, so a
  // misspelt name in a fault case fails instead of adding an empty file.
  std::string& bytes(const std::string& name) { return files_.at(name); }
  void remove(const std::string& name) { files_.erase(name); }

  // Line n (from 1) of a file, keeping its line end.
  void set_line(const std::string& name, int n, const std::string& text) {
    // Replaces the text between two line ends. The line has to exist, as the search does not test
    // for running out of lines. Text that itself ends in \r turns an LF line into a CR LF one,
    // which the case of mixed line ends uses.
    std::string& all = bytes(name);
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) start = all.find('\n', start) + 1;
    std::size_t stop = all.find('\n', start);
    // Steps back over the \r so that it survives the replacement. The comparison with start keeps
    // an empty first line from looking before the string.
    if (stop > start && all[stop - 1] == '\r') --stop;
    all.replace(start, stop - start, text);
  }

  // Text line k of pair-wide question q.
  void set_question_line(const PairData& pair, int q, int k, const std::string& text) {
    set_line("SAT" + pair.code + std::to_string((q - 1) / 5), 12 * ((q - 1) % 5) + k, text);
  }

  // Writes the files and runs the checker in one step, so a change in memory counts only if it is
  // made before this call.
  Result check() {
    write();
    return run_checker("'" + dir_.string() + "'", scratch_);
  }

  // The stdout expected for these faults: each on a line of its own, in the given order, with the
  // folder's path before the file name.
  [[nodiscard]] std::string report(const std::vector<std::string>& faults) const {
    std::string text;
    for (const auto& fault : faults) text += (dir_ / fault).string() + "\n";
    return text;
  }

  [[nodiscard]] const fs::path& dir() const { return dir_; }
  [[nodiscard]] const fs::path& scratch() const { return scratch_; }

 private:
  // Only adds and overwrites. An entry that a test placed on disk itself stays as it is, provided
  // its name was removed from files_; a file written earlier also stays after remove().
  void write() {
    fs::create_directories(dir_);
    for (const auto& [name, content] : files_) {
      // The stream is a temporary and closes at the end of the statement, so the bytes are in the
      // file before the checker starts.
      std::ofstream(dir_ / name, std::ios::binary) << content;
    }
  }

  fs::path scratch_;
  fs::path dir_;
  // By file name, the exact bytes to be written, line ends included.
  std::map<std::string, std::string> files_;
};

// Where text line k of question q stands: "SAT6A10:26".
std::string at(const PairData& pair, int q, int k) {
  // Uses the same arithmetic as set_question_line(), so that a fault is expected where it was put.
  // The two must change together.
  return "SAT" + pair.code + std::to_string((q - 1) / 5) + ":" + std::to_string(12 * ((q - 1) % 5) + k);
}

// The base for the fault cases: only because the untouched folder gives no output can a report be
// put down to the one change made to it.
TEST(ContentChecker, ValidFolderPassesSilently) {
  Folder folder;
  const Result result = folder.check();
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

struct FaultCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  std::string name;
  // Runs on a fresh folder before anything is written. It may edit the bytes in memory or put
  // entries of its own on disk.
  std::function<void(Folder&)> fault;
  std::vector<std::string> report;  // relative to the folder, in order
};

// Lets GoogleTest show a failing case by its name instead of dumping the object's bytes.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.name; }

// Each case damages the valid folder in one place and lists the complete output for it. The lists
// are compared whole, so a case also proves that its change sets off no other rule.
std::vector<FaultCase> fault_cases() {
  const PairData& a = pair_6a;
  const PairData& b = pair_6b;
  auto line = [](const PairData& pair, int q, int k, std::string text) {
    // The pair is held by reference, which is fine for the two namespace-level objects passed
    // here. The line numbers and the text are copied, as the parameters are gone when the fault
    // runs.
    return [&pair, q, k, text](Folder& f) { f.set_question_line(pair, q, k, text); };
  };
  auto file_line = [](std::string name, int n, std::string text) {
    return [name, n, text](Folder& f) { f.set_line(name, n, text); };
  };
  auto remove = [](std::string name) { return [name](Folder& f) { f.remove(name); }; };
  const std::string q53_lead = "Column A: 54   Column B: 54";

  return {
      // Files and line counts.
      {"MissingQuestionFile", remove("SAT6A3"), {"SAT6A3:0: missing file"}},
      {"MissingDirectionsFile", remove("MESS6B21"), {"MESS6B21:0: missing file"}},
      {"MissingAnswerFile", remove("T6B"), {"T6B:0: missing file"}},
      {"QuestionFileIsAFolder",
       [](Folder& f) {
         // The name has to leave files_ first; otherwise write() would try to open the folder made
         // here as a file.
         f.remove("SAT6A2");
         fs::create_directories(f.dir() / "SAT6A2");
       },
       {"SAT6A2:0: cannot be read"}},
      // Never opened to wait on: each is a fault of its own, and the check
      // goes on to the other files.
      {"QuestionFileIsANamedPipe",
       [](Folder& f) {
         f.remove("SAT6A2");
         // mkfifo makes no parent folders, and the data folder does not exist until write() has
         // run. The name is out of files_ by now: opening the pipe for writing would wait for a
         // reader.
         fs::create_directories(f.dir());
         mkfifo((f.dir() / "SAT6A2").c_str(), 0644);
       },
       {"SAT6A2:0: is a named pipe, not a file"}},
      {"DirectionsFileIsALinkToANamedPipe",
       [](Folder& f) {
         f.remove("MESS6B21");
         fs::create_directories(f.dir());
         // The pipe lies in scratch, outside the checked folder, so that the link is the only
         // trace of it there and has to be followed to be judged.
         mkfifo((f.scratch() / "pipe").c_str(), 0644);
         fs::create_symlink(f.scratch() / "pipe", f.dir() / "MESS6B21");
       },
       {"MESS6B21:0: is a named pipe, not a file"}},
      {"AnswerFileIsADevice",
       [](Folder& f) {
         f.remove("T6A");
         fs::create_directories(f.dir());
         // /dev/zero has no end, so a checker that tried to read it whole would not finish.
         fs::create_symlink("/dev/zero", f.dir() / "T6A");
       },
       {"T6A:0: is a device, not a file"}},
      {"QuestionFileShort",
       [](Folder& f) {
         std::string& all = f.bytes("SAT6A0");  // verbal: its last line is explanation E
         all.erase(all.rfind('\n', all.size() - 2) + 1);
       },
       {"SAT6A0:0: has 59 lines, expected 60"}},
      {"QuestionFileLong", [](Folder& f) { f.bytes("SAT6B12") += "\n"; }, {"SAT6B12:0: has 61 lines, expected 60"}},
      {"QuestionFileEmpty", [](Folder& f) { f.bytes("SAT6A15").clear(); }, {"SAT6A15:0: has 0 lines, expected 60"}},

      // Lead line.
      {"LeadEmpty", line(a, 7, 1, ""), {at(a, 7, 1) + ": lead line is empty"}},
      {"LeadTooLong", line(b, 30, 1, of_length(201)), {at(b, 30, 1) + ": lead line has 201 characters, at most 200"}},

      // Choices.
      {"ChoiceMarkerWithoutBlank", line(a, 8, 3, "(B)Choice B."), {at(a, 8, 3) + ": choice B must begin \"(B) \""}},
      {"ChoiceWrongLetter", line(a, 9, 4, "(D) Choice C."), {at(a, 9, 4) + ": choice C must begin \"(C) \""}},
      {"ChoiceTooLong",
       line(b, 64, 2, of_length(81, "(A) ")),
       {at(b, 64, 2) + ": choice A has 81 characters, at most 80"}},
      {"RegularMathChoiceEEmptyBeforeComparisons",
       line(a, 52, 6, ""),
       {at(a, 52, 6) + ": choice E must begin \"(E) \""}},
      {"RegularMathChoiceEEmptyAfterComparisons",
       line(a, 73, 6, ""),
       {at(a, 73, 6) + ": choice E must begin \"(E) \""}},
      {"ChoiceEEmptyIn6BWhichHasNoComparisons", line(b, 53, 6, ""), {at(b, 53, 6) + ": choice E must begin \"(E) \""}},

      // Quantitative comparisons.
      {"ComparisonChoiceReworded",
       line(a, 53, 2, "(A) Column A wins."),
       {at(a, 53, 2) + ": choice A of a quantitative comparison must be \"(A) Column A is greater.\""}},
      {"ComparisonChoiceDWithTrailingPeriodMissing",
       line(a, 72, 5, "(D) The facts are not enough to decide"),
       {at(a, 72, 5) + ": choice D of a quantitative comparison must be \"(D) The facts are not enough to decide.\""}},
      {"ComparisonChoiceEFilled",
       line(a, 72, 6, "(E) None of these."),
       {at(a, 72, 6) + ": choice E of a quantitative comparison must be empty"}},
      {"ComparisonLeadWithoutColumnB",
       line(a, 60, 1, "Column A: 3 squared, compared with 9."),
       {at(a, 60, 1) + ": lead line of a quantitative comparison must give \"Column A\" and \"Column B\""}},

      // Rows of 40 characters end between words.
      {"ChoiceBreaksAWordBetweenRows",
       line(a, 3, 2, "(A) " + std::string(36, 'w') + "ord ends here"),
       {at(a, 3, 2) + ": choice A breaks a word between rows at column 40 (\"wwwwwwwwwwww|ord ends her\"): pad "
                      "with blanks so that the word starts the next row"}},
      {"HintBreaksAWordOnItsThirdRow",
       line(b, 45, 7, of_length(80, "Hint ") + "ing on"),
       {at(b, 45, 7) + ": hint breaks a word between rows at column 80 (\"xxxxxxxxxxxx|ing on\"): pad with blanks so "
                       "that the word starts the next row"}},
      {"DirectionsLineBreaksAWordBetweenRows",
       file_line("MESS6B10", 3, std::string(39, 'd') + "irections"),
       {"MESS6B10:3: line breaks a word between rows at column 40 (\"dddddddddddi|rections\"): pad with blanks so "
        "that the word starts the next row"}},

      // Hint.
      {"HintEmpty", line(a, 11, 7, ""), {at(a, 11, 7) + ": hint is empty"}},
      {"HintTooLong", line(b, 45, 7, of_length(241)), {at(b, 45, 7) + ": hint has 241 characters, at most 240"}},
      {"HintGivesKeyMarker",
       line(a, 2, 7, "Think of (D) first."),
       {at(a, 2, 7) + ": hint gives the answer away: it contains \"(D)\""}},
      {"HintGivesKeyMarkerOfAComparison",
       line(a, 55, 7, "(D) is right."),
       {at(a, 55, 7) + ": hint gives the answer away: it contains \"(D)\""}},

      // Verbal explanations (6A question 5 has key C, question 10 key B).
      {"ExplanationWithoutMarker",
       line(a, 10, 8, "Incorrect: it misses the point."),
       {at(a, 10, 8) + ": explanation of A must begin \"(A) \""}},
      {"KeyExplanationNotMarkedCorrect",
       line(a, 5, 10, "(C) Right: it fits the sentence."),
       {at(a, 5, 10) + ": explanation of C, the key letter, must begin \"(C) Correct:\""}},
      {"KeyExplanationSaysNothing",
       line(a, 5, 10, "(C) Correct:"),
       {at(a, 5, 10) + ": explanation of C says nothing after \"Correct:\""}},
      {"OtherExplanationSaysCorrect",
       line(a, 5, 8, "(A) Correct: it fits too."),
       {at(a, 5, 8) + ": explanation of A says \"Correct:\", but the key letter is C"}},
      {"ExplanationTooLong",
       line(b, 40, 12, of_length(241, "(E) Incorrect: ")),
       {at(b, 40, 12) + ": explanation of E has 241 characters, at most 240"}},
      {"LastVerbalQuestionWrittenAsMath",
       line(a, 45, 8, "Step one."),
       {at(a, 45, 8) + ": explanation of A must begin \"(A) \""}},

      // Math solutions (6A from question 46, 6B from 41).
      {"SolutionPart1Empty", line(a, 47, 8, ""), {at(a, 47, 8) + ": solution part 1 is empty"}},
      {"SolutionPart1TooLong",
       line(b, 41, 8, of_length(201)),
       {at(b, 41, 8) + ": solution part 1 has 201 characters, at most 200"}},
      {"SolutionPart2Empty", line(a, 80, 9, ""), {at(a, 80, 9) + ": solution part 2 is empty"}},
      {"SolutionPart2TooLong",
       line(a, 50, 9, of_length(241)),
       {at(a, 50, 9) + ": solution part 2 has 241 characters, at most 240"}},
      {"FirstMathQuestionWithLine10",
       line(a, 46, 10, "(C) Incorrect: it misses the point."),
       {at(a, 46, 10) + ": line 10 of a math question must be empty"}},
      {"MathLine12Filled", line(b, 41, 12, "More."), {at(b, 41, 12) + ": line 12 of a math question must be empty"}},

      // Characters, in any file.
      {"NonAsciiByte",
       line(a, 3, 1, "Which word means caf\xC3\xA9?"),
       {at(a, 3, 1) + ": non-ASCII byte 0xC3 at column 21"}},
      {"Tab", line(b, 2, 7, "Look\tcloser."), {at(b, 2, 7) + ": tab at column 5"}},
      {"ControlCharacter",
       line(a, 14, 1, "Ring \a the bell?"),
       {at(a, 14, 1) + ": control character 0x07 at column 6"}},
      {"Delete", line(a, 14, 1, "Rub out\x7F?"), {at(a, 14, 1) + ": control character 0x7F at column 8"}},
      {"BareCarriageReturn", line(a, 14, 1, "Two\rparts?"), {at(a, 14, 1) + ": control character 0x0D at column 4"}},
      {"TrailingBlankInLead", line(a, 20, 1, "What fits here? "), {at(a, 20, 1) + ": trailing blank"}},
      {"BlankOnlyDirectionsLine", file_line("MESS6A22", 7, " "), {"MESS6A22:7: trailing blank"}},
      {"NonAsciiInAnswerFile",
       file_line("T6A", 9, "\xE2\x80\x93"),
       {"T6A:9: non-ASCII byte 0xE2 at column 1", "T6A:9: answer is \"\xE2\x80\x93\", expected \"-\""}},

      // Line ends.
      {"MixedLineEnds",
       file_line("SAT6A4", 30, "(E) Choice E.\r"),
       {"SAT6A4:30: line ends in CR LF, most lines in LF"}},
      {"MixedLineEndsInCrLfFile",
       [](Folder& f) {
         std::string& all = f.bytes("MESS6B5");
         all.erase(all.find("\r\n"), 1);
       },
       {"MESS6B5:1: line ends in LF, most lines in CR LF"}},
      {"LastLineWithoutEnd", [](Folder& f) { f.bytes("SAT6A5").pop_back(); }, {"SAT6A5:60: no line end"}},

      // Directions files.
      {"PageCountOverTableOf6A", file_line("MESS6A9", 1, "7"), {"MESS6A9:1: page count 7 is outside 1 to 6"}},
      {"PageCountOverTableOf6B", file_line("MESS6B9", 1, "11"), {"MESS6B9:1: page count 11 is outside 1 to 10"}},
      {"PageCountZero", file_line("MESS6A23", 1, "0"), {"MESS6A23:1: page count 0 is outside 1 to 6"}},
      {"PageCountHuge",
       file_line("MESS6A23", 1, "100000000000000000000"),
       {"MESS6A23:1: page count 100000000000000000000 is outside 1 to 6"}},
      {"PageCountInWords", file_line("MESS6B7", 1, "two"), {"MESS6B7:1: page count \"two\" is not a whole number"}},
      {"PageCountSigned", file_line("MESS6B7", 1, "+1"), {"MESS6B7:1: page count \"+1\" is not a whole number"}},
      {"PageCountMissing", file_line("MESS6B7", 1, ""), {"MESS6B7:1: page count \"\" is not a whole number"}},
      {"PagesShort", file_line("MESS6A5", 1, "2"), {"MESS6A5:0: has 10 lines, expected 19 for 2 pages"}},
      {"PagesLong",
       [](Folder& f) { f.bytes("MESS6A10") += "\n"; },
       {"MESS6A10:0: has 11 lines, expected 10 for 1 page"}},
      {"DirectionsEmpty",
       [](Folder& f) { f.bytes("MESS6A7").clear(); },
       {"MESS6A7:0: is empty, expected the page count on line 1"}},
      {"DirectionsLineTooLong",
       file_line("MESS6B10", 3, of_length(81)),
       {"MESS6B10:3: line has 81 characters, at most 80"}},
      {"DirectionsLineBeginsWithA",
       file_line("MESS6A21", 4, "(A) if the first is greater"),
       {"MESS6A21:4: line begins with the letter marker \"(A)\", which the module would highlight"}},
      {"DirectionsLineBeginsWithE",
       file_line("MESS6B9", 85, "(E)"),
       {"MESS6B9:85: line begins with the letter marker \"(E)\", which the module would highlight"}},
      {"DirectionsLineBeginsWithP",
       file_line("MESS6A9", 50, "(P) passes a question."),
       {"MESS6A9:50: line begins with the letter marker \"(P)\", which the module would highlight"}},

      // The pages the directions key opens at.
      {"TiedPageWithoutItsHeading",
       file_line("MESS6A7", 2 + 9 * 3 + 4, "Part two of the made folder"),
       {"MESS6A7:29: page 4, where F1 opens for questions 31-35, has no line that begins with \"Passage 2\""}},
      {"TiedHeadingInTheWrongCase",
       file_line("MESS6A21", 2 + 9 * 2 + 4, "Facts you may use"),
       {"MESS6A21:20: page 3, where F1 opens for questions 46-52, has no line that begins with \"FACTS YOU MAY "
        "USE\""}},
      {"TiedHeadingOnAnEarlierPage",
       file_line("MESS6B7", 2 + 6, "SECOND PASSAGE, too soon"),
       {"MESS6B7:8: a line begins with \"SECOND PASSAGE\" before page 6, where F1 opens for questions 33-40"}},
      {"TiedPageMissing",
       [](Folder& f) { f.bytes("MESS6B21") = join(directions_lines(1), "\n"); },
       {"MESS6B21:0: has no page 2, where F1 opens for questions 41-65"}},

      // Answer files.
      {"AnswerGiven", file_line("T6A", 3, "A"), {"T6A:3: answer is \"A\", expected \"-\""}},
      {"AnswerPassed", file_line("T6B", 65, "P"), {"T6B:65: answer is \"P\", expected \"-\""}},
      {"AnswerEmptyLine", file_line("T6B", 1, ""), {"T6B:1: answer is \"\", expected \"-\""}},
      {"AnswerFileWithLfEnds",
       [](Folder& f) { f.bytes("T6B") = join(std::vector<std::string>(65, "-"), "\n"); },
       {"T6B:1: line ends in LF, expected CR LF"}},
      {"AnswerLineWithLfEnd",
       [](Folder& f) { f.bytes("T6A").erase(39 * 3 + 1, 1); },
       {"T6A:40: line ends in LF, expected CR LF"}},
      {"AnswerFileShort", [](Folder& f) { f.bytes("T6A").resize(79 * 3); }, {"T6A:0: has 79 lines, expected 80"}},
      {"AnswerFileLong", [](Folder& f) { f.bytes("T6B") += "-\r\n"; }, {"T6B:0: has 66 lines, expected 65"}},
  };
}

// Carries one FaultCase to the test body; each case runs as a test of its own, with its own
// folder.
class OneFault : public testing::TestWithParam<FaultCase> {};

TEST_P(OneFault, IsReportedAlone) {
  Folder folder;
  // Before check(), which writes the files: a later change would not reach the checker.
  GetParam().fault(folder);
  const Result result = folder.check();
  // The whole output is compared, so an additional report fails the case just as a missing one
  // does.
  EXPECT_EQ(result.out, folder.report(GetParam().report));
  const std::size_t count = GetParam().report.size();
  // The summary goes to stderr and has a singular. Not every case has one line: the non-ASCII
  // answer gives two, one for the byte and one for the answer.
  EXPECT_EQ(result.err, "trevanic-check: " + std::to_string(count) + (count == 1 ? " fault\n" : " faults\n"));
  EXPECT_EQ(result.status, 1);
}

// The last argument names each test after its case instead of its index, so a failure can be found
// and run alone by that name.
INSTANTIATE_TEST_SUITE_P(ContentChecker, OneFault, testing::ValuesIn(fault_cases()),
                         [](const testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

// A choice has the two rows above the next choice (for E, above the pass
// line): the checker's limit is what those rows hold.
TEST(ContentChecker, TheChoiceLimitIsWhatTheTwoRowsHold) {
  namespace view = testtwo::view;
  // Two rows of 40 characters make the limit of 80. Ties the checker's constant to the view's
  // layout, so that changing one without the other fails here.
  EXPECT_EQ(trevanic::content::choice_limit, view::kChoiceRows * view::kPieceWidth);
  EXPECT_EQ(trevanic::content::piece_width, static_cast<std::size_t>(view::kPieceWidth));
  // Choice E is the fifth; the pass line has to start directly below its two rows.
  EXPECT_EQ(view::choice_row(5) + view::kChoiceRows, view::kPassRow);
  // The same for A to D: a choice's rows end exactly where the next choice begins, with no spare
  // row and no overlap.
  for (int c = 1; c < 5; ++c) EXPECT_EQ(view::choice_row(c) + view::kChoiceRows, view::choice_row(c + 1)) << c;
}

TEST(ContentChecker, EveryChoiceThatRunsPastItsRowsIsRefused) {
  struct Case {
    const PairData* pair;
    int q;  // a verbal, a regular math question
  };
  // Question 12 of 6A is among its verbal questions (up to 45), and question 60 of 6B among its
  // math questions (from 41), where no comparison fixes the wording.
  for (const Case& c : {Case{&pair_6a, 12}, Case{&pair_6b, 60}}) {
    for (int k = 0; k < 5; ++k) {
      const char letter = static_cast<char>('A' + k);
      const std::string what = c.pair->code + " " + std::to_string(c.q) + " choice " + letter;
      // Exactly full, one character over, and 121, the first length that would need a fourth row
      // (3 * 40 + 1).
      for (const std::size_t length : {std::size_t{80}, std::size_t{81}, std::size_t{121}}) {
        // A new folder for each length, so that the line set in one round cannot be reported in
        // the next.
        Folder folder;
        folder.set_question_line(*c.pair, c.q, 2 + k, of_length(length, marker(letter) + " "));
        const Result result = folder.check();
        if (length == 80) {
          EXPECT_EQ(result.out, "") << what << ": its two rows, full";
          EXPECT_EQ(result.status, 0) << what;
        } else {
          EXPECT_EQ(result.out, folder.report({at(*c.pair, c.q, 2 + k) + ": choice " + std::string(1, letter) +
                                               " has " + std::to_string(length) + " characters, at most 80"}))
              << what;
          EXPECT_EQ(result.status, 1) << what;
        }
      }
    }
  }
}

// Faults put in out of order come out by file (6A before 6B; question files,
// directions, answer file) and by line, a whole-file fault first, and several
// faults of one line each on its own.
TEST(ContentChecker, ReportsEveryFaultInFileAndLineOrder) {
  // The faults are put in roughly from the last file to the first, so the expected order cannot
  // come from the order of the edits.
  Folder folder;
  folder.set_line("T6A", 5, "P");
  folder.set_question_line(pair_6b, 1, 1, "");
  // Two faults in one line: the tab in column 2 and a length of 245. Both are expected, the tab
  // first.
  folder.set_question_line(pair_6a, 12, 7, of_length(245, "A\tB "));
  folder.set_question_line(pair_6a, 11, 2, "(A)");
  // A 61st line in the very file that holds questions 11 and 12. The wrong count must not keep the
  // checker from looking at the lines.
  folder.bytes("SAT6A2") += "\n";
  folder.remove("MESS6A23");
  const Result result = folder.check();
  EXPECT_EQ(result.out, folder.report({
                            "SAT6A2:0: has 61 lines, expected 60",
                            at(pair_6a, 11, 2) + ": choice A must begin \"(A) \"",
                            at(pair_6a, 12, 7) + ": tab at column 2",
                            at(pair_6a, 12, 7) + ": hint has 245 characters, at most 240",
                            "MESS6A23:0: missing file",
                            "T6A:5: answer is \"P\", expected \"-\"",
                            at(pair_6b, 1, 1) + ": lead line is empty",
                        }));
  EXPECT_EQ(result.err, "trevanic-check: 7 faults\n");
  EXPECT_EQ(result.status, 1);
}

// An empty folder lacks every file of both pairs, each reported once.
TEST(ContentChecker, EmptyFolderLacksEveryFile) {
  Folder folder;
  // Makes the folder without calling check(), so none of the files held in memory is written.
  fs::create_directories(folder.dir());
  const Result result = run_checker("'" + folder.dir().string() + "'", folder.scratch());
  // Built in the order the checker reports in: for each pair its question files, then its
  // directions in block order, then the answer file.
  std::vector<std::string> missing;
  for (const PairData* pair : {&pair_6a, &pair_6b}) {
    for (int g = 0; g < pair->questions / 5; ++g)
      missing.push_back("SAT" + pair->code + std::to_string(g) + ":0: missing file");
    for (int number : pair->directions)
      missing.push_back("MESS" + pair->code + std::to_string(number) + ":0: missing file");
    missing.push_back("T" + pair->code + ":0: missing file");
  }
  EXPECT_EQ(result.out, folder.report(missing));
  EXPECT_EQ(result.status, 1);
}

// A folder given with a trailing slash is reported with one slash.
TEST(ContentChecker, FolderWithTrailingSlash) {
  Folder folder;
  folder.remove("T6B");
  // Called only to put the files on disk; its result is not needed. The run under test is the next
  // one, with the slash added.
  folder.check();
  const Result result = run_checker("'" + folder.dir().string() + "/'", folder.scratch());
  EXPECT_EQ(result.out, folder.report({"T6B:0: missing file"}));
  EXPECT_EQ(result.status, 1);
}

struct UsageCase {
  std::string name;
  std::string arguments;
  // The cases show three outcomes: 0 for help or a valid folder, 2 when the arguments name no
  // usable folder, while content faults, tested above, give 1.
  int status;
  std::string out_start;  // what stdout begins with
  std::string err;
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c) { return out << c.name; }

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, ExitStatusAndMessage) {
  Folder folder;
  // The folder is not on disk before a check, so the valid-folder case needs this call.
  folder.check();  // the folder exists and is valid
  std::string arguments = GetParam().arguments;
  // Stands in for a path known only at run time. Only the first DIR is replaced; in "DIR DIR" the
  // second stays a plain word, which still counts as a second folder given.
  if (const auto at_dir = arguments.find("DIR"); at_dir != std::string::npos) {
    arguments.replace(at_dir, 3, "'" + folder.dir().string() + "'");
  }
  const Result result = run_checker(arguments, folder.scratch());
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.out.substr(0, GetParam().out_start.size()), GetParam().out_start);
  // An empty start matches any output, so for these cases stdout has to be compared as a whole.
  if (GetParam().out_start.empty()) {
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(result.err, GetParam().err);
}

// A wrong use is expected on stderr, with the reason and then the usage line, and leaves stdout
// empty; help that was asked for goes to stdout and leaves stderr empty.
INSTANTIATE_TEST_SUITE_P(
    ContentChecker, Usage,
    testing::Values(UsageCase{"Help", "--help", 0, "Usage: trevanic-check DIR\n", ""},
                    UsageCase{"ShortHelp", "-h", 0, "Usage: trevanic-check DIR\n", ""},
                    UsageCase{"NoFolder", "", 2, "", "trevanic-check: no folder given\nUsage: trevanic-check DIR\n"},
                    UsageCase{"TwoFolders", "DIR DIR", 2, "",
                              "trevanic-check: more than one folder given\nUsage: trevanic-check DIR\n"},
                    UsageCase{"UnknownOption", "--strict", 2, "",
                              "trevanic-check: unknown option --strict\nUsage: trevanic-check DIR\n"},
                    UsageCase{"NoSuchFolder", "/nonexistent/trevanic", 2, "",
                              "trevanic-check: /nonexistent/trevanic: not a folder\nUsage: trevanic-check DIR\n"},
                    UsageCase{"ValidFolder", "DIR", 0, "", ""}),
    [](const testing::TestParamInfo<UsageCase>& param) { return param.param.name; });

}  // namespace
