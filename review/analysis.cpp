#include "review/analysis.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/print.h"
#include "review/walk.h"
#include "testtwo/history.h"
#include "testtwo/pairs.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace review {

namespace {

// Colours: brown on black for normal text, light cyan on black for labels
// and legends, black on light cyan for the title bar and the default answer.
using rt::kBlack;
using rt::kBrown;
using rt::kLightCyan;

constexpr std::string_view kBlankRun = "          ";
constexpr std::string_view kSixBlanks = "      ";

const std::string kShortLegend = std::string("[\x18] Return to previous screen    [") + "\x11\xC4\xD9" + "] Continue";
const std::string kFullLegend =
    std::string("[Prt Sc] Print screen    [\x18] Return to previous screen    [") + "\x11\xC4\xD9" + "] Continue";
// Row 25 names the print key a terminal does give; the incorrect-answers
// screen has it after the walk keys.
constexpr std::string_view kPrintLegend = "[Ctrl-P] Print screen";
// The incorrect-answers screen names its walks, its practice runs and the
// print key; the skill-areas screen its practice of an area after the
// print key.
constexpr std::string_view kIncorrectLegend =
    "[W]/[S] Walk: missed/passed  [P]/[R] Practise missed/+passed  [Ctrl-P] Print";
constexpr std::string_view kSkillsLegend = "  [P] Practise a skill area";
static_assert(3 + kIncorrectLegend.size() <= 79, "row 25 of the incorrect answers runs into column 80");

namespace practice = testtwo::practice;

// The practice keys of the incorrect-answers screen: the missed questions,
// or the missed ones with the passed and unanswered.
enum class Practise { kMissed, kNotRight };
constexpr rt::KeyBinding<Practise> kPractiseKeys[] = {{"P", Practise::kMissed}, {"R", Practise::kNotRight}};
// P on the skill-areas screen asks for an area.
constexpr std::string_view kAreaKey = "P";

// The keys of the area's number: digits, Enter, Esc, and Backspace.
enum class AreaKey { kDigit, kEnter, kEsc, kBack };
constexpr rt::KeyBinding<AreaKey> kAreaKeys[] = {
    {"0", AreaKey::kDigit},   {"1", AreaKey::kDigit},   {"2", AreaKey::kDigit},  {"3", AreaKey::kDigit},
    {"4", AreaKey::kDigit},   {"5", AreaKey::kDigit},   {"6", AreaKey::kDigit},  {"7", AreaKey::kDigit},
    {"8", AreaKey::kDigit},   {"9", AreaKey::kDigit},   {"\r", AreaKey::kEnter}, {"\x1B", AreaKey::kEsc},
    {"\x7F", AreaKey::kBack}, {"\x08", AreaKey::kBack},
};

// The summary's one key, back to the analysis.
constexpr rt::KeyBinding<bool> kSummaryKeys[] = {{"\r", true}};

enum class Page { kReminder, kSummary, kSkills, kIncorrect };

// What a key on a page asks for.
enum class Go { kStay, kReminder, kSummary, kSkills, kIncorrect, kRestart, kToReview, kToHub };

using rt::key::kEnterKey;
using rt::key::kEscKey;
using rt::key::kUpArrow;

// Every page has the same keys: Esc opens the quit dialog, the up arrow goes
// back and Enter goes on.
enum class Move { kQuitDialog, kBack, kOn };
constexpr rt::KeyBinding<Move> kPageKeys[] = {
    {kEscKey, Move::kQuitDialog}, {kUpArrow, Move::kBack}, {kEnterKey, Move::kOn}};

// Where back and on lead from each page, in the order of Page. On from the
// skill areas leads to the incorrect answers only when there are some, else
// to REVIEW6.
struct Ways {
  Go back;
  Go on;
};
constexpr Ways kWays[] = {
    {Go::kToReview, Go::kSummary},   // reminder
    {Go::kRestart, Go::kSkills},     // summary
    {Go::kSummary, Go::kIncorrect},  // skill areas
    {Go::kSkills, Go::kToReview},    // incorrect answers
};
static_assert(std::size(kWays) == static_cast<std::size_t>(Page::kIncorrect) + 1);

// The quit dialog's answers: yes, or no for N and Enter (the default).
constexpr rt::KeyBinding<bool> kQuitKeys[] = {{"Y", true}, {"N", false}, {kEnterKey, false}};

int text_length(float v) { return static_cast<int>(rt::number_text(v).size()); }

class Analysis {
 public:
  Analysis(rt::System& sys, const Subject& subject, practice::Runner practise)
      : sys_(sys), s_(subject), practise_(std::move(practise)) {}

  [[noreturn]] void run() {
    for (;;) {
      start();
      Page page = Page::kReminder;
      for (bool restart = false; !restart;) {
        draw(page);
        switch (keys_of(page)) {
          case Go::kReminder:
            page = Page::kReminder;
            break;
          case Go::kSummary:
            page = Page::kSummary;
            break;
          case Go::kSkills:
            page = Page::kSkills;
            break;
          case Go::kIncorrect:
            page = Page::kIncorrect;
            break;
          case Go::kRestart:
            restart = true;
            break;
          case Go::kToReview:
            leave("REVIEW6");
          case Go::kToHub:
            leave("HUB6");
          case Go::kStay:
            break;
        }
      }
    }
  }

 private:
  // Every working value back to its start, so a restart reads the answers
  // again when the summary is next drawn.
  void start() {
    answers_.fill(std::string());
    loaded_ = false;
    tally_ = Tally{};
    priority_ = AreaValues{};
    texts_.clear();
    sys_.cls();
    sys_.color(kBrown, kBlack);
  }

  void title_bar() {
    sys_.cls();
    sys_.locate(1, s_.title_col);
    sys_.color(kBlack, kLightCyan);
    sys_.print(s_.title);
    sys_.color(kBrown, kBlack);
  }

  void load_answers() {
    int j = 0;
    for (const Section& sec : s_.sections) {
      sys_.open(kFile, testtwo::answer_file_name(sec.pair_code), rt::FileMode::kInput);
      // The records of the other subject come first in the file.
      const std::vector<std::string> records = testtwo::read_records(sys_, kFile, sec.skip + sec.count);
      for (int n = 0; n < sec.count; ++n) answers_[static_cast<std::size_t>(j++)] = records[sec.skip + n];
      sys_.close(kFile);
    }
  }

  void draw(Page page) {
    switch (page) {
      case Page::kReminder:
        draw_reminder();
        break;
      case Page::kSummary:
        draw_summary();
        break;
      case Page::kSkills:
        draw_skills();
        break;
      case Page::kIncorrect:
        draw_incorrect();
        return;  // its row 25 names the print key with the walk keys
    }
    print_legend(page);
  }

  // Drawn with the page, not with the legend of each key wait: a print's
  // message on row 25 stays until the page is left.
  void print_legend(Page page) {
    sys_.locate(25, 4);
    sys_.color(kLightCyan, kBlack);
    sys_.print(kPrintLegend);
    if (page == Page::kSkills) sys_.print(kSkillsLegend);
    sys_.color(kBrown, kBlack);
  }

  void draw_reminder() {
    title_bar();
    const auto& row = s_.reminder_rows;
    const int col = s_.reminder_col;
    const auto label = [&](int r, std::string_view text) {
      sys_.locate(r, col);
      sys_.color(kLightCyan, kBlack);
      sys_.print(text);
      sys_.color(kBrown, kBlack);
    };
    const auto line = [&](int r, std::string_view text) {
      sys_.locate(r, col);
      sys_.print(text, true);
    };
    label(row[0], "REMEMBER: ");
    sys_.print("Record your weak areas in the", true);
    line(row[1], "User's Manual skill charts.  Start your");
    line(row[2], "skill building with the skill area labeled");
    line(row[3], "priority 1.");
    label(row[4], "NOTE: ");
    sys_.print("If you skipped any questions the", true);
    line(row[5], "total right and wrong will be less than");
    line(row[6], "the number of questions.");
  }

  void draw_summary() {
    title_bar();
    if (!loaded_) {
      load_answers();
      loaded_ = true;
    }
    sys_.locate(5, 22);
    sys_.color(kBrown, kBlack);
    sys_.print("TOTAL    RIGHT    WRONG    SAT SCORE", true);
    tally_ = score_answers(s_, answers_);
    // Right-aligned under the words: last digits in columns 25, 34, 43, 53.
    const auto n = static_cast<float>(s_.questions);
    const auto r = static_cast<float>(tally_.right);
    const auto w = static_cast<float>(tally_.wrong);
    const auto score = static_cast<float>(tally_.scaled);
    sys_.locate(8, 23);
    sys_.print_number(n);
    sys_.print(kSixBlanks);
    sys_.locate(8, 35 - text_length(r));
    sys_.print_number(r);
    sys_.print(kSixBlanks);
    sys_.locate(8, 44 - text_length(w));
    sys_.print_number(w);
    sys_.print(kSixBlanks);
    sys_.locate(8, 54 - text_length(score));
    sys_.print_number(score, true);
  }

  void draw_skills() {
    title_bar();
    sys_.locate(2, 20);
    sys_.color(kBrown, kBlack);
    sys_.print("SKILL AREAS         PRIORITY TOTAL RIGHT", true);
    priority_ = rank_areas(s_, tally_.area_total, tally_.area_right);
    int headings = 0;
    for (int k = 1; k <= s_.areas; ++k) {
      const auto a = static_cast<std::size_t>(k);
      const std::string_view heading = s_.headings[a - 1];
      if (!heading.empty()) {
        // Always 40 wide, columns 20-59.
        sys_.locate(k + headings + 2, 20);
        sys_.color(kLightCyan, kBlack);
        sys_.print(s_.headings_as_rules ? std::string_view("-") : heading);
        sys_.print(std::string(40 - heading.size(), '-'));
        ++headings;
      }
      sys_.color(kBrown, kBlack);
      const int row = k + headings + 2;
      const auto total = static_cast<float>(tally_.area_total[a]);
      const auto right = static_cast<float>(tally_.area_right[a]);
      sys_.locate(row, 20);
      sys_.print(s_.area_names[a - 1]);
      sys_.locate(row, 54 - text_length(total));
      sys_.print_number(total);
      sys_.print("  ");
      sys_.locate(row, 60 - text_length(right));
      sys_.print_number(right);
      sys_.print("  ");
      sys_.locate(row, 46);
      sys_.print_number(static_cast<float>(priority_[a]), true);
    }
  }

  void draw_incorrect() {
    title_bar();
    sys_.locate(3, 25);
    sys_.color(kBrown, kBlack);
    sys_.print("QUESTIONS ANSWERED INCORRECTLY");
    int row = 5;
    int first = 1;  // analysis number of the section's first question
    for (std::size_t n = 0; n < s_.sections.size(); ++n) {
      const Section& sec = s_.sections[n];
      if (n > 0) row += 2;
      col_ = 18;
      sys_.locate(row, 34);
      sys_.color(kLightCyan, kBlack);
      sys_.print("SECTION " + std::to_string(sec.number));
      sys_.color(kBrown, kBlack);
      ++row;
      for (int j = first; j < first + sec.count; ++j)
        if (classify(answers_[static_cast<std::size_t>(j - 1)], key_letter(s_, j)) == Mark::kWrong)
          place(row, j - first + 1);
      first += sec.count;
    }
    row += 2;
    sys_.color(kLightCyan, kBlack);
    sys_.locate(row, 23);
    sys_.print("Print out this screen and use the");
    ++row;
    sys_.locate(row, 23);
    sys_.print("Learning Mode for further practice.");
    walk_legend();
    sys_.color(kBrown, kBlack);
  }

  // Row 25 names the walk keys, the practice keys and the print key, in the
  // colours of the legend above it.
  void walk_legend() {
    sys_.locate(25, 4);
    sys_.color(kLightCyan, kBlack);
    sys_.print(kIncorrectLegend);
  }

  // Nine numbers a row, last digits in columns 24, 28, ... 56; the row moves
  // on only when a number needs a new one.
  void place(int& row, int q) {
    col_ += 4;
    if (col_ > 56) {
      col_ = 22;
      ++row;
    }
    const auto v = static_cast<float>(q);
    sys_.locate(row, text_length(v) == 2 ? col_ + 1 : col_);
    sys_.color(kBrown, kBlack);
    sys_.print_number(v);
  }

  void legend(bool full) {
    rt::rule_line(sys_);  // leaves colour 11 on 0 for the legend
    if (full) {
      sys_.locate(24, 4);
      sys_.print(kFullLegend);
    } else {
      sys_.locate(24, s_.short_legend_col);
      sys_.print(kShortLegend);
    }
  }

  // Waits for a key with Caps Lock on. "H" would read as the up arrow (both
  // end in code 72), so it is refused here and never returned.
  std::string key_wait() {
    for (;;) {
      std::string k = rt::wait(sys_, rt::Wait<Move>{.caps_lock = true}).key;
      if (rt::key_matches("H", k)) {
        error_tone();
        continue;
      }
      sys_.color(kBrown, kBlack);
      return k;
    }
  }

  // True for yes.
  bool quit_dialog() {
    // The legend's start left of the dialog goes too.
    sys_.locate(24, 1);
    sys_.color(kBrown, kBlack);
    sys_.print(std::string(static_cast<std::size_t>(s_.quit_col - 1), ' '));
    sys_.locate(24, s_.quit_col);
    sys_.color(kLightCyan, kBlack);
    sys_.print(kBlankRun);
    sys_.print(s_.quit_prompt);
    sys_.color(kBlack, kLightCyan);
    sys_.print(" N ");
    sys_.color(kBrown, kBlack);
    sys_.print(kBlankRun);
    sys_.print(kBlankRun);
    sys_.print(kBlankRun);
    return *rt::wait(sys_, rt::Wait<bool>{.keys = kQuitKeys, .refuse = [this] { error_tone(); }}).action;
  }

  // The legend and key wait of a page until a key that means something.
  Go keys_of(Page page) {
    for (;;) {
      legend(page != Page::kReminder);
      const std::string key = key_wait();
      const std::optional<Move> move = rt::action_for(kPageKeys, key);
      if (move == Move::kQuitDialog) {
        if (quit_dialog()) return Go::kToHub;
        continue;
      }
      if (move) {
        const Ways& ways = kWays[static_cast<std::size_t>(page)];
        const Go go = *move == Move::kBack ? ways.back : ways.on;
        return go == Go::kIncorrect && !any_incorrect(s_, answers_) ? Go::kToReview : go;
      }
      if (page == Page::kIncorrect && walk(key)) continue;
      if (page == Page::kIncorrect && practise_listed(key)) continue;
      if (page == Page::kSkills && rt::key_matches(kAreaKey, key)) {
        practise_area();
        continue;
      }
      if (key == kPrintKey) {
        print_screen(sys_, std::time(nullptr));
        continue;
      }
      error_tone();
    }
  }

  // A walk key on the incorrect-answers screen: the walk, then the list
  // drawn again as it was. False when the key starts no walk, or its walk
  // has no question.
  bool walk(std::string_view key) {
    const std::optional<Walk> which = rt::action_for(kWalkKeys, key);
    if (!which) return false;
    const std::vector<int> numbers = walk_numbers(s_, answers_, *which);
    if (numbers.empty()) return false;
    walk_through(sys_, s_, answers_, numbers, texts_);
    draw_incorrect();
    return true;
  }

  // ---- Practice runs ----

  // A practice key on the incorrect-answers screen: the run, its summary,
  // then the list drawn again as it was. False when the key starts no run.
  bool practise_listed(std::string_view key) {
    const std::optional<Practise> which = rt::action_for(kPractiseKeys, key);
    if (!which) return false;
    std::vector<int> numbers = walk_numbers(s_, answers_, Walk::kMissed);
    if (*which == Practise::kNotRight) {
      const std::vector<int> skipped = walk_numbers(s_, answers_, Walk::kSkipped);
      numbers.insert(numbers.end(), skipped.begin(), skipped.end());
      // As the screen lists them: section by section, increasing.
      std::sort(numbers.begin(), numbers.end());
    }
    if (!practise_ || numbers.empty()) return false;
    run_practice(numbers, *which == Practise::kMissed ? "The questions answered incorrectly"
                                                      : "The questions answered incorrectly, passed or unanswered");
    draw_incorrect();
    return true;
  }

  // P on the skill-areas screen: row 25 asks for an area's number as the
  // screen lists it; its questions are practised, the missed ones (wrong,
  // passed or unanswered) first, each part in the listed order.
  void practise_area() {
    if (!practise_) {
      error_tone();
      return;
    }
    const std::string prompt = "Practise which skill area (1-" + std::to_string(s_.areas) + ")? ";
    const auto row25 = [&](std::string_view text) {
      sys_.locate(25, 1);
      sys_.color(kBrown, kBlack);
      sys_.print(std::string(79, ' '));
      sys_.locate(25, 4);
      sys_.color(kLightCyan, kBlack);
      sys_.print(text);
    };
    std::string typed;
    for (;;) {
      row25(prompt);
      sys_.color(kBlack, kLightCyan);
      sys_.print(typed + " ");
      sys_.color(kBrown, kBlack);
      const rt::Waited<AreaKey> seen =
          rt::wait(sys_, rt::Wait<AreaKey>{.keys = kAreaKeys, .refuse = [this] { error_tone(); }});
      if (seen.action == AreaKey::kEsc) {
        row25(kPrintLegend);
        sys_.print(kSkillsLegend);
        sys_.color(kBrown, kBlack);
        return;
      }
      if (seen.action == AreaKey::kBack) {
        if (typed.empty()) error_tone();
        if (!typed.empty()) typed.pop_back();
        continue;
      }
      if (seen.action == AreaKey::kDigit) {
        if (typed.size() >= 2) {
          error_tone();
        } else {
          typed += seen.key;
        }
        continue;
      }
      if (typed.empty()) {
        error_tone();
        continue;
      }
      break;
    }
    const int area = std::stoi(typed);
    std::vector<int> missed, rest;
    if (area >= 1 && area <= s_.areas)
      for (int j = 1; j <= s_.questions; ++j) {
        if (testtwo::area_code(s_.codes, j) != area) continue;
        const bool right = classify(answers_[static_cast<std::size_t>(j - 1)], key_letter(s_, j)) == Mark::kRight;
        (right ? rest : missed).push_back(j);
      }
    if (missed.empty() && rest.empty()) {
      error_tone();
      row25("There is no skill area " + typed + " here: type 1 to " + std::to_string(s_.areas) + ".");
      sys_.color(kBrown, kBlack);
      return;
    }
    missed.insert(missed.end(), rest.begin(), rest.end());
    run_practice(missed, "Skill area " + std::to_string(area) + ": " +
                             std::string(s_.area_names[static_cast<std::size_t>(area - 1)]));
    draw_skills();
    print_legend(Page::kSkills);
  }

  // The run over analysis numbers, its line in HISTORY, and its summary
  // until Enter.
  void run_practice(const std::vector<int>& numbers, const std::string& what) {
    practice::Summary summary;
    for (int j : numbers) {
      const Place p = place_of(s_, j);
      summary.items.push_back({std::string(p.pair_code), p.pair_wide});
    }
    summary.ended = practise_(sys_, summary.items);
    summary.ended.resize(summary.items.size(), practice::Ended::kOpen);
    namespace history = testtwo::history;
    const std::string subject = subject_word();
    const std::optional<history::Practice> before = history::latest_practice(sys_.folder(), summary.items);
    const history::Kept kept =
        history::append_practice(sys_.folder(), history::practice_now(subject, summary, std::time(nullptr)));
    draw_practice_summary(summary, what, before ? std::optional<int>(before->first_tries()) : std::nullopt, kept);
    rt::wait(sys_, rt::Wait<bool>{.keys = kSummaryKeys, .refuse = [this] { error_tone(); }});
  }

  std::string subject_word() const { return &s_ == &testtwo::math() ? "math" : "verbal"; }

  void draw_practice_summary(const practice::Summary& summary, const std::string& what, std::optional<int> first_before,
                             const testtwo::history::Kept& kept) {
    title_bar();
    sys_.locate(3, 31);
    sys_.color(kBrown, kBlack);
    sys_.print("PRACTICE SUMMARY");
    sys_.locate(5, 1 + (80 - static_cast<int>(std::min<std::size_t>(what.size(), 78))) / 2);
    sys_.color(kLightCyan, kBlack);
    sys_.print(what.substr(0, 78));
    sys_.color(kBrown, kBlack);
    const int total = static_cast<int>(summary.items.size());
    const int first = summary.count(practice::Ended::kFirstTry);
    const int open = summary.count(practice::Ended::kOpen);
    const std::pair<std::string_view, int> rows[] = {
        {"Questions in the run", total},
        {"Right at the first try", first},
        {"Right after a hint", summary.count(practice::Ended::kAfterHint)},
        {"Shown (no right answer)", summary.count(practice::Ended::kShown)},
        {"Not finished (ended early)", open},
    };
    int row = 8;
    for (const auto& [label, n] : rows) {
      if (label.starts_with("Not finished") && n == 0) continue;
      sys_.locate(row, 22);
      sys_.print(label);
      const std::string number = std::to_string(n);
      sys_.locate(row, 58 - static_cast<int>(number.size()));
      sys_.print(number);
      row += 2;
    }
    std::string line = std::to_string(first) + " of " + std::to_string(total) + " right at the first try";
    if (first_before) {
      line += *first_before < first   ? ", up from " + std::to_string(*first_before)
              : *first_before > first ? ", down from " + std::to_string(*first_before)
                                      : ", as last time";
    }
    sys_.locate(row + 1, 1 + (80 - static_cast<int>(line.size() + 1)) / 2);
    sys_.color(kLightCyan, kBlack);
    sys_.print(line + ".");
    rt::rule_line(sys_);
    sys_.locate(24, 4);
    sys_.print(std::string("[") + "\x11\xC4\xD9" + "] Back to the analysis");
    if (!kept.ok()) {
      sys_.locate(25, 4);
      sys_.print((testtwo::history::what_is_wrong(kept) + ": this practice is not kept in it.").substr(0, 76));
    }
    sys_.color(kBrown, kBlack);
  }

  void error_tone() { review::error_tone(sys_); }

  [[noreturn]] void leave(std::string_view program) {
    rt::one_moment_screen(sys_, 12, 21);
    sys_.close_all();
    sys_.start_program(program);
  }

  rt::System& sys_;
  const Subject& s_;
  std::array<std::string, kMaxQuestions> answers_{};
  bool loaded_ = false;
  Tally tally_{};
  AreaValues priority_{};
  int col_ = 18;  // placement of the incorrect-answer numbers
  QuestionTexts texts_;
  practice::Runner practise_;
};

}  // namespace

void run_analysis(rt::System& sys, const Subject& subject, practice::Runner practise) {
  Analysis analysis(sys, subject, std::move(practise));
  analysis.run();
}

}  // namespace review
