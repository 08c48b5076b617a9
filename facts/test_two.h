// Test Two's facts: its sections, answer keys, question blocks and skill
// areas. The test module, the score analysis, the menus, the content checker
// and the tests all take them from here, so each fact stands once; what a
// reader needs in another shape (a subject's analysis order, a pair's range
// of restricted questions) is derived below at compile time. Standard
// library only: the content checker builds without the run-time layer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace test_two {

inline constexpr std::string_view kName = "Test Two";

enum class Subject { kVerbal, kMath };

// The kind of question a block holds: its directions and, for a
// quantitative comparison, the letters it accepts.
enum class Kind {
  kAntonyms,
  kSentenceCompletion,
  kReadingComprehension,
  kAnalogies,
  kRegularMath,
  kQuantitativeComparison,
};

constexpr Subject subject_of(Kind kind) {
  return kind == Kind::kRegularMath || kind == Kind::kQuantitativeComparison ? Subject::kMath : Subject::kVerbal;
}

// A quantitative comparison has four choices: it accepts A to D (and P) only.
constexpr bool restricted_kind(Kind kind) { return kind == Kind::kQuantitativeComparison; }

// Questions per question text file ("SAT" + pair code + group number).
inline constexpr int kGroupSize = 5;
// Lines per question in a question text file: lead, five choices, hint and
// five explanation or solution lines.
inline constexpr int kLinesPerQuestion = 12;
// Lines per page of a directions file ("MESS" + pair code + number).
inline constexpr int kLinesPerPage = 9;

// A run of questions of one kind: they share their recommended time per
// question and the directions shown before the first of them.
struct Block {
  Kind kind = Kind::kAntonyms;
  int first = 0;  // pair-wide question numbers
  int last = 0;
  int seconds = 0;     // recommended seconds per question (the time bar)
  int directions = 0;  // directions number: names the file "MESS" + code + number
};

// Where the directions key (F1) opens a block's directions pages for some of
// its questions: at the page where their reading passage begins, or at the
// page of facts a student may use. The page must hold a line that begins
// with the heading; the module opens there only when it does (a file whose
// pages moved opens at page 1 as before), and trevanic-check reports a tie
// whose page holds no such line or whose heading stands on an earlier page
// already. Questions without a tie open at page 1.
struct PageTie {
  int first = 0;  // pair-wide question numbers, all in one block
  int last = 0;
  int page = 1;              // from 1, in the block's directions file
  std::string_view heading;  // how a line of that page begins
};

struct Section {
  int number = 0;  // as printed: 1, 2, 4, 5
  Subject subject = Subject::kVerbal;
  int questions = 0;
};

// One pair of sections, run by one test module and stored in one answer file.
struct Pair {
  std::string_view code;  // "6A": the answer file "T6A", the text files "SAT6A0", "MESS6A9"
  std::array<Section, 2> sections;
  std::string_view key;    // one capital per question, pair-wide order
  std::string_view areas;  // two digits per question, pair-wide order: its skill area in its subject
  std::span<const Block> blocks;
  int directions_pages = 0;  // pages a directions file may give: the module's page table
  std::span<const PageTie> page_ties;

  [[nodiscard]] constexpr int question_count() const { return sections[0].questions + sections[1].questions; }
  [[nodiscard]] constexpr int first_section_last() const { return sections[0].questions; }
  [[nodiscard]] constexpr int second_section_first() const { return first_section_last() + 1; }
  [[nodiscard]] constexpr int groups() const { return question_count() / kGroupSize; }
  // The section of pair-wide question q, 0 or 1.
  [[nodiscard]] constexpr int section_index(int q) const { return q <= first_section_last() ? 0 : 1; }
  [[nodiscard]] constexpr Subject subject(int q) const { return sections[section_index(q)].subject; }
  [[nodiscard]] constexpr char key_letter(int q) const { return key[static_cast<std::size_t>(q - 1)]; }
  // The skill-area code of q, from 1, in the areas of its subject.
  [[nodiscard]] constexpr int area(int q) const {
    const auto at = static_cast<std::size_t>(2 * (q - 1));
    return (areas[at] - '0') * 10 + (areas[at + 1] - '0');
  }
  [[nodiscard]] constexpr Kind kind(int q) const {
    for (const Block& b : blocks)
      if (q >= b.first && q <= b.last) return b.kind;
    return Kind::kAntonyms;
  }
  // The questions that accept A to D only; an empty range (1, 0) when none
  // does. consistent() checks they form one run.
  [[nodiscard]] constexpr int restricted_first() const {
    for (const Block& b : blocks)
      if (restricted_kind(b.kind)) return b.first;
    return 1;
  }
  [[nodiscard]] constexpr int restricted_last() const {
    int last = 0;
    for (const Block& b : blocks)
      if (restricted_kind(b.kind)) last = b.last;
    return last;
  }
  [[nodiscard]] constexpr bool restricted(int q) const { return q >= restricted_first() && q <= restricted_last(); }
  // The block of q; nullptr for a number outside the pair.
  [[nodiscard]] constexpr const Block* block_of(int q) const {
    for (const Block& b : blocks)
      if (q >= b.first && q <= b.last) return &b;
    return nullptr;
  }
  // The page tie of q; nullptr when F1 opens at page 1.
  [[nodiscard]] constexpr const PageTie* page_tie(int q) const {
    for (const PageTie& t : page_ties)
      if (q >= t.first && q <= t.last) return &t;
    return nullptr;
  }
};

inline constexpr Block kBlocks6A[] = {
    {Kind::kAntonyms, 1, 15, 25, 9},                  // section 1, questions 1-15
    {Kind::kSentenceCompletion, 16, 25, 30, 5},       // 16-25
    {Kind::kReadingComprehension, 26, 35, 60, 7},     // 26-35
    {Kind::kAnalogies, 36, 45, 40, 10},               // 36-45
    {Kind::kRegularMath, 46, 52, 70, 21},             // section 2, questions 1-7
    {Kind::kQuantitativeComparison, 53, 72, 35, 22},  // 8-27
    {Kind::kRegularMath, 73, 80, 70, 23},             // 28-35
};

inline constexpr Block kBlocks6B[] = {
    {Kind::kAntonyms, 1, 10, 25, 9},               // section 4, questions 1-10
    {Kind::kSentenceCompletion, 11, 15, 30, 5},    // 11-15
    {Kind::kAnalogies, 16, 25, 40, 10},            // 16-25
    {Kind::kReadingComprehension, 26, 40, 60, 7},  // 26-40
    {Kind::kRegularMath, 41, 65, 70, 21},          // section 5, questions 1-25
};

// The pages F1 opens at (see PageTie). In 6A the first passage begins on
// page 1 of MESS6A7, the second on page 4, and the facts of section 2 stand
// on page 3 of MESS6A21 (the comparisons' file has no facts page; MESS6A23 is
// one page that repeats them). In 6B the passages begin on pages 1 and 6 of
// MESS6B7, the facts of section 5 on page 2 of MESS6B21.
inline constexpr PageTie kPageTies6A[] = {
    {26, 30, 1, "Passage 1"},
    {31, 35, 4, "Passage 2"},
    {46, 52, 3, "FACTS YOU MAY USE"},
};

inline constexpr PageTie kPageTies6B[] = {
    {26, 32, 1, "FIRST PASSAGE"},
    {33, 40, 6, "SECOND PASSAGE"},
    {41, 65, 2, "Facts you may use"},
};

inline constexpr std::array<Pair, 2> kPairs{{
    {
        .code = "6A",
        .sections = {{{1, Subject::kVerbal, 45}, {2, Subject::kMath, 35}}},
        .key = "ADBECACABBCCEAECACCCAADCEBDAEDADDDCBCCEBBAADECBBBEDBBADCDBDCCCCCBDCCACCCBCECADAD",
        // Section 1, then section 2.
        .areas = "101010101010101010101010101010080809090808080908091312131412131112121504010401010107010301"
                 "0204020102041102020201010112120208080501010808080808080206060602020606",
        .blocks = kBlocks6A,
        .directions_pages = 6,
        .page_ties = kPageTies6A,
    },
    {
        .code = "6B",
        .sections = {{{4, Subject::kVerbal, 40}, {5, Subject::kMath, 25}}},
        .key = "DECBCBDCDBBCDEDDCBBCCDBBDDEACAABBBADCCDDBCCEECDECBCCADEEADCDEBACA",
        // Section 4, then section 5.
        .areas = "10101010101010101010080908080901050103010404010103131313111311151211121412121113"
                 "02030602020411050206020802020606040306030202020601",
        .blocks = kBlocks6B,
        .directions_pages = 10,
        .page_ties = kPageTies6B,
    },
}};

inline constexpr const Pair& k6A = kPairs[0];
inline constexpr const Pair& k6B = kPairs[1];

// The larger pair's question count: room for either pair's answers.
inline constexpr int kMostQuestions = std::max(k6A.question_count(), k6B.question_count());

// The skill areas of each subject, by code from 1; from area 10 on there is
// no blank after the point, so every name has its first word at its fourth
// character.
inline constexpr std::string_view kVerbalAreaNames[] = {
    "1. Function",
    "2. Opposites",
    "3. Synonyms",
    "4. Defining Traits",
    "5. Classification",
    "6. Part to Whole",
    "7. Degree of Intensity",
    "8. Single-Blank",
    "9. Double-Blank",
    "10.Antonyms",
    "11.Main Idea",
    "12.Specific Detail",
    "13.Drawing Inferences",
    "14.Word from Context",
    "15.Attitude/Tone",
    "16.Literary Technique",
};
inline constexpr std::string_view kMathAreaNames[] = {
    "1. Basic Operations",    "2. Algebraic Operations", "3. Using Algebra",       "4. Fractions",
    "5. Decimals & Percents", "6. Verbal Problems",      "7. Ratio & Proportion",  "8. Geometry",
    "9. Coordinate Geometry", "10.Inequalities",         "11.Data Interpretation", "12.Roots and Radicals",
};

constexpr std::span<const std::string_view> area_names(Subject subject) {
  if (subject == Subject::kVerbal) return kVerbalAreaNames;
  return kMathAreaNames;
}

// --- The score analysis' view: one subject over both pairs ---
//
// The analysis numbers a subject's questions 1..N: its section of "6A",
// then its section of "6B", each in pair-wide order.

constexpr int subject_questions(Subject subject) {
  int n = 0;
  for (const Pair& p : kPairs)
    for (const Section& s : p.sections)
      if (s.subject == subject) n += s.questions;
  return n;
}

// Where one section of a subject lies in its pair's answer file.
struct AnalysisSection {
  std::string_view pair_code;
  int number = 0;  // the section number, for its label
  int skip = 0;    // records of the pair's other section in front of it
  int count = 0;   // its questions, read as that many records
};

// The subject's sections in analysis order; consistent_subject() checks
// that each pair has exactly one.
constexpr std::array<AnalysisSection, 2> analysis_sections(Subject subject) {
  std::array<AnalysisSection, 2> out{};
  std::size_t n = 0;
  for (const Pair& p : kPairs) {
    int skip = 0;
    for (const Section& s : p.sections) {
      if (s.subject == subject && n < out.size()) out[n++] = {p.code, s.number, skip, s.questions};
      skip += s.questions;
    }
  }
  return out;
}

// A text of `width` characters per question (the key, the area codes),
// taken out of both pairs in the subject's analysis order.
template <std::size_t N>
constexpr std::array<char, N> in_analysis_order(Subject subject, std::string_view Pair::*text, int width) {
  std::array<char, N> out{};
  std::size_t at = 0;
  for (const Pair& p : kPairs) {
    int first = 1;
    for (const Section& s : p.sections) {
      if (s.subject == subject) {
        const auto from = static_cast<std::size_t>((first - 1) * width);
        const auto count = static_cast<std::size_t>(s.questions * width);
        for (std::size_t i = 0; i < count; ++i) out[at++] = (p.*text)[from + i];
      }
      first += s.questions;
    }
  }
  return out;
}

template <Subject S>
inline constexpr auto kAnalysisKey = in_analysis_order<static_cast<std::size_t>(subject_questions(S))>(S, &Pair::key,
                                                                                                       1);
template <Subject S>
inline constexpr auto kAnalysisAreas =
    in_analysis_order<static_cast<std::size_t>(2 * subject_questions(S))>(S, &Pair::areas, 2);

struct Analysis {
  int questions = 0;                             // N
  int areas = 0;                                 // A, the skill-area codes 1..A
  std::string_view key;                          // N letters, letter i the right answer of number i
  std::string_view codes;                        // 2N digits, the skill area of number i at 2i-1, 2i
  std::span<const std::string_view> area_names;  // index k-1 for area k
  std::array<AnalysisSection, 2> sections;
};

template <Subject S>
inline constexpr Analysis kAnalysis{
    .questions = subject_questions(S),
    .areas = static_cast<int>(area_names(S).size()),
    .key = {kAnalysisKey<S>.data(), kAnalysisKey<S>.size()},
    .codes = {kAnalysisAreas<S>.data(), kAnalysisAreas<S>.size()},
    .area_names = area_names(S),
    .sections = analysis_sections(S),
};

inline constexpr const Analysis& kVerbal = kAnalysis<Subject::kVerbal>;
inline constexpr const Analysis& kMath = kAnalysis<Subject::kMath>;

// Questions per skill-area code of a subject, index 0 unused.
template <Subject S>
constexpr std::array<int, std::size(kVerbalAreaNames) + 1> area_sizes() {
  std::array<int, std::size(kVerbalAreaNames) + 1> sizes{};
  for (const Pair& p : kPairs)
    for (int q = 1; q <= p.question_count(); ++q)
      if (p.subject(q) == S) ++sizes[static_cast<std::size_t>(p.area(q))];
  return sizes;
}

// --- Checks ---

// Everything the programs rely on in a pair: a full key of capitals A to E
// and two digits of area code per question, naming an area of the
// question's subject; whole groups of five that never straddle the two
// sections; blocks that cover every question once, in order, none spanning
// two sections and each of its section's subject; the restricted questions
// one run whose keys lie within A to D.
constexpr bool consistent(const Pair& p) {
  const int n = p.question_count();
  if (n <= 0 || n % kGroupSize != 0 || p.first_section_last() <= 0 || p.first_section_last() % kGroupSize != 0)
    return false;
  if (p.sections[1].number != p.sections[0].number + 1) return false;
  if (p.key.size() != static_cast<std::size_t>(n) || p.areas.size() != static_cast<std::size_t>(2 * n)) return false;
  for (char c : p.key)
    if (c < 'A' || c > 'E') return false;
  for (char c : p.areas)
    if (c < '0' || c > '9') return false;
  for (int q = 1; q <= n; ++q)
    if (p.area(q) < 1 || p.area(q) > static_cast<int>(area_names(p.subject(q)).size())) return false;
  int next = 1;
  int restricted_runs = 0;
  bool last_restricted = false;
  for (const Block& b : p.blocks) {
    if (b.first != next || b.last < b.first || b.seconds <= 0 || b.directions <= 0) return false;
    if (p.section_index(b.first) != p.section_index(b.last)) return false;
    if (subject_of(b.kind) != p.subject(b.first)) return false;
    if (restricted_kind(b.kind) && !last_restricted) ++restricted_runs;
    last_restricted = restricted_kind(b.kind);
    next = b.last + 1;
  }
  if (next != n + 1 || restricted_runs > 1 || p.directions_pages < 1) return false;
  for (int q = p.restricted_first(); q <= p.restricted_last(); ++q)
    if (p.key_letter(q) == 'E') return false;
  // Each page tie lies within one block, on a page a directions file may
  // have, with a heading to find; no question has two.
  for (std::size_t i = 0; i < p.page_ties.size(); ++i) {
    const PageTie& t = p.page_ties[i];
    bool in_one_block = false;
    for (const Block& b : p.blocks) in_one_block = in_one_block || (t.first >= b.first && t.last <= b.last);
    if (!in_one_block || t.last < t.first || t.page < 1 || t.page > p.directions_pages || t.heading.empty())
      return false;
    for (std::size_t j = 0; j < p.page_ties.size(); ++j)
      if (j != i && p.page_ties[j].first <= t.last && t.first <= p.page_ties[j].last) return false;
  }
  return true;
}

// One directions number stands for the same kind of question in both pairs
// (each pair has its own file of it).
constexpr bool directions_agree() {
  for (const Block& a : k6A.blocks)
    for (const Block& b : k6B.blocks)
      if (a.directions == b.directions && a.kind != b.kind) return false;
  return true;
}

// Each subject has one section in each pair, and the analysis holds all its
// questions.
template <Subject S>
constexpr bool consistent_subject() {
  for (const Pair& p : kPairs)
    if ((p.sections[0].subject == S) == (p.sections[1].subject == S)) return false;
  const Analysis& a = kAnalysis<S>;
  return a.sections[0].count + a.sections[1].count == a.questions && a.key.size() == std::size_t(a.questions) &&
         a.codes.size() == std::size_t(2 * a.questions);
}

static_assert(consistent(k6A) && consistent(k6B));
static_assert(directions_agree());
static_assert(consistent_subject<Subject::kVerbal>() && consistent_subject<Subject::kMath>());

static_assert(k6A.question_count() == 80 && k6B.question_count() == 65);
static_assert(std::size(kBlocks6A) == 7 && std::size(kBlocks6B) == 5);
static_assert(k6A.restricted_first() == 53 && k6A.restricted_last() == 72);
static_assert(k6B.restricted_first() > k6B.restricted_last());
static_assert(kVerbal.questions == 85 && kVerbal.areas == 16 && kMath.questions == 60 && kMath.areas == 12);
// What the TOTAL column of the skill-area screen always shows.
static_assert(area_sizes<Subject::kVerbal>() ==
              std::array<int, 17>{0, 11, 0, 3, 4, 1, 0, 1, 9, 6, 25, 5, 8, 8, 2, 2, 0});
static_assert(area_sizes<Subject::kMath>() == std::array<int, 17>{0, 7, 20, 3, 4, 2, 11, 0, 9, 0, 0, 2, 2, 0, 0, 0, 0});

}  // namespace test_two
