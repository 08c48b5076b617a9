// The history of attempts: a file beside the answer files with one line per
// attempt of a pair, so that no attempt is lost to the next one. The test
// module keeps the answers of its answer file here before a run first
// changes them (its first recorded key, or an erase); `trevanic report
// --history` reads it.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testtwo::history {

inline constexpr std::string_view kFileName = "HISTORY";

struct SectionCount {
  int section = 0;  // as printed
  int right = 0;
  int wrong = 0;
  int omitted = 0;
};

struct Attempt {
  std::string time;                  // local "2026-12-24 09:35:12"
  std::string pair;                  // "6A"
  std::vector<std::string> answers;  // the pair's records, as its answer file had them
  std::array<SectionCount, 2> sections{};
  std::array<int, 2> scaled{};  // verbal, math: as the analysis showed them then
  // The other pair's records at that moment, so that the attempt can be
  // reported whole.
  std::string other_pair;
  std::vector<std::string> other_answers;
  // The extended-time factor the answers were given with (trevanic --time);
  // in the file only when it is not 1.
  double time_factor = 1.0;
};

// One line of the file (no line end), and back; nullopt for a line that is
// not a whole attempt (cut short by a crash, edited by hand).
std::string line_of(const Attempt& a);
std::optional<Attempt> parse(std::string_view line);

// Every whole attempt of the folder's history, oldest first; a missing file
// is an empty history and damaged lines are skipped.
std::vector<Attempt> read(const std::filesystem::path& folder);

// Appends one attempt: a single write, flushed and synced. A last line cut
// short by an earlier crash is ended first, so it stays a line of its own.
bool append(const std::filesystem::path& folder, const Attempt& a);

// The attempt of the pair's answers (its records in pair-wide order), scored
// with the other pair's answer file in folder as it is now.
std::optional<Attempt> current(const std::filesystem::path& folder, std::string_view pair_code,
                               std::vector<std::string> answers, std::time_t when, double time_factor = 1.0);

// What the module calls before it changes the pair's answers, with those it
// loaded from the answer file (pair-wide numbers 1..N at index 1..N; an
// empty entry is not answered): records them unless they are all "-" or
// the pair's latest attempt in the history holds them already. Nothing is
// opened for answers all "-". Never fails the run: a history that cannot
// be written is left as it is.
// True when the history holds the answers now (or there was nothing to
// keep), false when the append failed and should be tried again.
bool keep(const std::filesystem::path& folder, std::string_view pair_code, std::span<const std::string> loaded,
          double time_factor = 1.0);

}  // namespace testtwo::history
