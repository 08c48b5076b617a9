#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common.h"
#include "facts/test_two.h"
#include "menus.h"
#include "progress.h"
#include "testtwo/answer_file.h"
#include "testtwo/pairs.h"

namespace menus {

namespace {

// The answers-exist scan of both answer files. One answer list serves both
// files in turn: a read fills entries 1 to N and leaves the rest as they
// were, so an empty "T6B" is scanned over what "T6A" left.
bool answers_exist(rt::System& sys) {
  std::array<std::string, test_two::kMostQuestions> answers{};
  bool exist = false;
  for (const test_two::Pair& pair : test_two::kPairs) {
    const int questions = pair.question_count();
    // A file that is not a regular one (a folder, a named pipe) is refused
    // by the open itself, without waiting.
    sys.open(1, testtwo::answer_file_name(pair.code), rt::FileMode::kInput);
    const std::vector<std::string> records = testtwo::read_answer_records(sys, 1, questions);
    std::copy(records.begin(), records.end(), answers.begin());
    sys.close(1);
    for (int i = 0; i < questions && !exist; ++i)
      if (answers[i] != "-") exist = true;
  }
  return exist;
}

// The answer file an error names, if it names one.
const test_two::Pair* pair_of(const std::string& file) {
  for (const test_two::Pair& pair : test_two::kPairs)
    if (file == testtwo::answer_file_name(pair.code)) return &pair;
  return nullptr;
}

// The error screen's words on a damaged answer file: which file, what is
// wrong with it, and the way out.
std::vector<std::string> explain(rt::System& sys, const rt::Error& error) {
  const test_two::Pair* pair = pair_of(error.file);
  if (!pair) return {};
  const std::filesystem::path path = sys.folder() / error.file;
  testtwo::answer_file::Finding found;
  found.questions = pair->question_count();
  if (error.number == rt::kFileNotFound) {
    found.fault = testtwo::answer_file::Fault::kMissing;
  } else if (error.number == rt::kForeignLink) {
    found.fault = testtwo::answer_file::Fault::kForeignLink;
  } else if (auto kind = testtwo::answer_file::not_a_file(path)) {
    found.fault = testtwo::answer_file::Fault::kNotAFile;
    found.detail = *kind;
  } else if (error.number == rt::kInputPastEnd) {
    found = testtwo::answer_file::inspect(path, pair->question_count(), /*check_records=*/false);
  }
  if (!found.damaged()) {
    found.fault = testtwo::answer_file::Fault::kUnreadable;
    found.detail =
        error.sys_errno ? testtwo::answer_file::reason(error.sys_errno) : std::string(rt::error_meaning(error.number));
  }
  return {"The answer file " + error.file + " " + found.describe() + ".",
          found.fault == testtwo::answer_file::Fault::kMissing
              ? "Start trevanic again to put a fresh one in its place."
              : "Start trevanic again to set it aside and begin with a fresh one."};
}

// [C] means something only while some answer exists. [P] is named on row
// 25 only, so that the menu itself stays as it always was.
enum class Key { kSections12, kSections45, kScoreAnalysis, kProgress, kQuit };
constexpr rt::KeyBinding<Key> kKeys[] = {{"A", Key::kSections12},
                                         {"B", Key::kSections45},
                                         {"C", Key::kScoreAnalysis},
                                         {"P", Key::kProgress},
                                         {rt::key::kEscKey, Key::kQuit}};
constexpr std::string_view kProgressLegend = "[P] Progress: the scores of every attempt";

// Row 25: the progress key's legend, or what the key found instead. The
// cursor and the colours stay where the menu left them.
void bottom_row(rt::System& sys, std::string_view words) {
  const rt::Screen& shown = sys.screen();
  const int row = shown.cursor_row(), col = shown.cursor_col();
  sys.color(rt::kBrown, rt::kBlack);
  sys.locate(25, 1);
  sys.print(std::string(rt::kCols - 1, ' '));
  sys.color(rt::kLightCyan, rt::kBlack);
  sys.locate(25, 2);
  // Short of the last column, so that the row never scrolls.
  sys.print(words.substr(0, rt::kCols - 2));
  sys.color(rt::kBrown, rt::kBlack);
  sys.locate(row, std::min(col, rt::kCols));
}

void draw_menu(rt::System& sys, bool exist) {
  sys.color(rt::kBrown, rt::kBlack);
  sys.cls();
  sys.locate(2, 28);
  sys.color(rt::kBlack, rt::kLightCyan);
  sys.print(" Main Menu ", true);
  sys.color(rt::kBrown, rt::kBlack);
  sys.locate(5, 28);
  sys.print("Test Two", true);
  sys.locate(8, 28);
  sys.print("[A]   Sections 1 & 2", true);
  sys.locate(10, 28);
  sys.print("[B]   Sections 4 & 5", true);
  if (exist) {
    sys.locate(12, 28);
    sys.print("[C]   Score Analysis", true);
    sys.locate(14, 28);
    sys.print("[Esc] Quit", true);
  } else {
    sys.locate(12, 28);
    sys.print("[Esc] Quit", true);
  }
  bottom_row(sys, kProgressLegend);
}

}  // namespace

void hub6(rt::System& sys) {
  sys.set_error_trap(error_trap({.disk_not_ready_line_end = true, .normal_colour_after = true, .explain = explain}));
  bool exist = answers_exist(sys);
  draw_menu(sys, exist);
  bool told = false;  // row 25 says what [P] found, until the next key
  for (;;) {
    const std::optional<Key> key = rt::action_for(kKeys, sys.wait_key());
    if (told) {
      bottom_row(sys, kProgressLegend);
      told = false;
    }
    if (key == Key::kSections12) {
      one_moment(sys);
      sys.start_program("EXAM6A");
    }
    if (key == Key::kSections45) {
      one_moment(sys);
      sys.start_program("EXAM6B");
    }
    if (key == Key::kScoreAnalysis && exist) {
      one_moment(sys);
      sys.start_program("REVIEW6");
    }
    if (key == Key::kProgress) {
      if (const std::string words = progress(sys); !words.empty()) {
        bottom_row(sys, words);
        told = true;
      }
      continue;
    }
    if (key == Key::kQuit) {
      sys.cls();
      sys.end_program(0);
    }
    error_tone(sys);
  }
}

}  // namespace menus
