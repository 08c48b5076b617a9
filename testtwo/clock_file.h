// The clock file of a pair, beside its answer file: "T6A.CLK" beside "T6A".
// It keeps what the answer file cannot: the time left of a section that was
// left unfinished in Testing Mode (quit, or the program killed), so that
// the next start of that section goes on with it; the extended-time
// factor the stored answers were given with, for the history of attempts;
// and whether they were given in Learning Mode, so that a run in Learning
// Mode knows when it would replace timed answers.
//
//   TREVANIC CLOCK
//   factor 1.5
//   section 1 1020
//   end
//
// The factor line always; then "mode learning" when the stored answers were
// last changed in Learning Mode; one "section N SECONDS" line per section
// with time left (its printed number, whole seconds from 1 to 3600), in
// section order; "end" last. Without the mode line the answers count as
// timed: so do those of every file written before the line existed, which
// is the side where no answer goes unkept. Anything else, a file cut short above all, is a
// damaged file and reads as no saved time and factor 1. The module writes
// it as it writes the answer file (a temporary file renamed into place),
// but never through a symbolic link: a link in its place is not read and
// is replaced by the file.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testtwo::clock_file {

inline constexpr std::string_view kFirstLine = "TREVANIC CLOCK";
inline constexpr std::string_view kLastLine = "end";
// The most seconds a section can have left: 30 minutes times 2.
inline constexpr int kMostSeconds = 3600;
inline constexpr std::string_view kLearningLine = "mode learning";
// The most lines a whole file has: the first, the factor, the mode, two
// sections, the last.
inline constexpr std::size_t kMostLines = 6;

// "T6A.CLK"
std::string name_of(std::string_view pair_code);

struct State {
  // The extended-time factor of the Testing-Mode run that last changed the
  // stored answers (1 after a Learning-Mode change or an erase).
  double time_factor = 1.0;
  // The stored answers were last changed in Learning Mode (false: in
  // Testing Mode, by an erase, or not known).
  bool learning_answers = false;
  // Seconds left, by printed section number, of a section left unfinished.
  std::map<int, int> seconds_left;
  bool operator==(const State&) const = default;
};

// The file's lines, without their ends.
std::vector<std::string> lines_of(const State& state);

// The state of a file of the pair whose sections have these printed
// numbers; nullopt for anything but a whole file.
std::optional<State> parse(std::span<const std::string> lines, std::array<int, 2> sections);

// For readers outside the programs (the report): the pair's file in folder,
// read without following a link. Missing, not a regular file, unreadable or
// damaged: nullopt.
std::optional<State> read(const std::filesystem::path& folder, std::string_view pair_code, std::array<int, 2> sections);

}  // namespace testtwo::clock_file
