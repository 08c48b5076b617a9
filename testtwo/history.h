// The history of attempts: a file beside the answer files with one line per
// attempt of a pair, so that no attempt is lost to the next one. The test
// module keeps the answers of its answer file here before a new attempt
// replaces them (an erase, or Learning Mode over timed answers); a run that
// goes on with them keeps nothing. `trevanic report --history` reads it.
//
// HISTORY is only ever a regular file of its own: it is never followed
// through a symbolic link, never written when it is a hard link to another
// file, never opened in a way that could wait (a named pipe), and never
// read whole. A line is an attempt only when every value in it is one the
// programs write; any other line is skipped.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testtwo/practice.h"

namespace testtwo::history {

inline constexpr std::string_view kFileName = "HISTORY";

// The longest line the programs write is about 850 bytes (both pairs' 145
// records of one letter each, with the counts and the scores). A line longer
// than this bound is none of theirs: it is skipped as it is read, never held.
inline constexpr std::size_t kMaxLineBytes = 16 * 1024;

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

// What became of keeping an attempt, or what a look at the file found.
enum class State {
  kKept,      // held now, nothing to keep, or nothing wrong with the file
  kLink,      // a symbolic link: never followed
  kHardLink,  // one of several names of a file (st_nlink > 1)
  kFolder,    // not a regular file: a folder,
  kPipe,      //   a named pipe,
  kNotAFile,  //   or a device or a socket
  kFailed,    // an open, read or write failed with err
};

struct Kept {
  State state = State::kKept;
  int err = 0;  // errno, for kFailed
  bool ok() const { return state == State::kKept; }
  friend bool operator==(const Kept&, const Kept&) = default;
};

// What is wrong with the file, for a screen or a message: "HISTORY is a
// link", "HISTORY cannot be written (the disk is full)"; empty when nothing
// is.
std::string what_is_wrong(const Kept& k);

// One line of the file (no line end), and back; nullopt for a line that is
// not a whole attempt (cut short by a crash, edited by hand) or holds a
// value the programs never write: a score outside 200-800, a count outside
// its section, answers not of the pair's length or not "-", "P", "A"-"E",
// an unknown pair, a time not of the form "2026-12-24 09:35:12".
std::string line_of(const Attempt& a);
std::optional<Attempt> parse(std::string_view line);

// What a read of the history found: the file's state (a missing file is
// an empty history, kKept) and how many lines were skipped as no attempt.
struct ReadResult {
  Kept file;
  long skipped = 0;
};

// Every whole attempt of the folder's history, oldest first, handed to
// each as it is read, line by line: neither the file nor its attempts are
// held. Stops early when each returns false. Practice lines (below) are
// passed over and not counted as skipped. The file is opened without
// following a link and without waiting; one that is not a regular file of
// its own is not read (the result says what it is).
ReadResult for_each(const std::filesystem::path& folder, const std::function<bool(Attempt&&)>& each);

// Every whole attempt, oldest first, in one list (for small histories and
// tests); a history that cannot be read is empty.
std::vector<Attempt> read(const std::filesystem::path& folder);

// Appends one attempt: a single write, flushed and synced. A last line cut
// short by an earlier crash is ended first, so it stays a line of its own.
Kept append(const std::filesystem::path& folder, const Attempt& a);

// The attempt of the pair's answers (its records in pair-wide order), scored
// with the other pair's answer file in folder as it is now.
std::optional<Attempt> current(const std::filesystem::path& folder, std::string_view pair_code,
                               std::vector<std::string> answers, std::time_t when, double time_factor = 1.0);

// What the module calls before it changes the pair's answers, with those it
// loaded from the answer file (pair-wide numbers 1..N at index 1..N; an
// empty entry is not answered): records them unless they are all "-" or
// the pair's latest attempt in the history holds them already (found by
// reading the file from its end). Nothing is opened for answers all "-".
// Never fails the run: a history that cannot be written is left as it is,
// and the result says why (kKept when the history holds the answers now,
// or there was nothing to keep).
Kept keep(const std::filesystem::path& folder, std::string_view pair_code, std::span<const std::string> loaded,
          double time_factor = 1.0);

// A look at the file without opening it, for the module menu to warn
// before anything is answered: kKept when it is missing or a writable
// regular file of its own.
Kept look(const std::filesystem::path& folder);

// ---- Practice runs ----
// A practice run of the score analysis is a line of its own kind: the word
// "practice", a blank, then its values as JSON. parse() is nullopt for it.
inline constexpr std::string_view kPracticeWord = "practice ";

struct Practice {
  std::string time;     // local "2026-12-24 09:35:12"
  std::string subject;  // "verbal" or "math"
  // The questions in the order asked, and how each ended (kOpen: not
  // finished, the run was ended early).
  std::vector<practice::Item> items;
  std::vector<practice::Ended> ended;

  int first_tries() const;
};

// The line (no line end) and back; nullopt for a line that is not a whole
// practice run or holds a value the programs never write: an unknown
// subject or pair, a question outside its pair or of the other subject, a
// word for the end of a question that is none of practice::word_of's, no
// questions, a time not of the form "2026-12-24 09:35:12".
std::string practice_line_of(const Practice& p);
std::optional<Practice> parse_practice(std::string_view line);

// A practice run of subject ("verbal", "math") now, as the line keeps it.
Practice practice_now(std::string_view subject, const practice::Summary& summary, std::time_t when);

// Appends the run's line by the rules of append().
Kept append_practice(const std::filesystem::path& folder, const Practice& p);

// The latest practice run of the same questions (in any order), read from
// the file's end; nullopt when there is none or the file cannot be read.
std::optional<Practice> latest_practice(const std::filesystem::path& folder, std::span<const practice::Item> items);

// Every attempt and every practice run, in the file's order, each handed to
// its own function; a damaged line of either kind counts as skipped.
ReadResult for_each_entry(const std::filesystem::path& folder, const std::function<bool(Attempt&&)>& each_attempt,
                          const std::function<bool(Practice&&)>& each_practice);

}  // namespace testtwo::history
