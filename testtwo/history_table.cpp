/*
 * Builds the attempts table as plain strings and supplies the rows for answers the history does
 * not hold yet. The heading and the rows go through one layout function, so a change of column
 * positions moves both together. The unsaved rows come from the answer files: each pair's records
 * are compared with the latest ones the caller passes in, then dated, given their time factor and
 * scored. Nothing here writes to the folder.
 */
#include "testtwo/history_table.h"

#include <sys/stat.h>

#include <array>
#include <ctime>

#include "runtime/handover.h"
#include "testtwo/clock_file.h"
#include "testtwo/pairs.h"
#include "testtwo/report.h"

namespace testtwo::history_table {

namespace {

namespace fs = std::filesystem;

// "x1.5" for extended time, "" for the usual.
std::string time_mark(double factor) {
  // The exact comparison works because 1.0 is the literal default wherever no factor is stored.
  // The leading blank lets the mark be joined straight to a label.
  return factor == 1.0 ? std::string() : " x" + rt::handover::time_factor_text(factor);
}

// Columns: attempt 1, time 10, sections 30, the counts 39 and 53, the
// scores 67 and 75: 80 in all.
std::string columns(const std::array<std::string, 7>& cells) {
  // Offsets from 0, so each is one less than the column named above; there must be one for each
  // cell.
  static constexpr std::size_t kAt[] = {0, 9, 29, 38, 52, 66, 74};
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (line.size() < kAt[i]) line.resize(kAt[i], ' ');
    // A cell is never cut: one that overruns pushes the next along after a blank. An 11-character
    // label puts the time at offset 12 and the sections at 32, and the counts are back at 38.
    line += (i > 0 && line.size() > kAt[i] ? " " : "") + cells[i];
  }
  return line;
}

}  // namespace

std::string counts(const history::SectionCount& c) {
  return std::to_string(c.right) + "/" + std::to_string(c.wrong) + "/" + std::to_string(c.omitted);
}

std::string heading() {
  return columns({"Attempt", "Date and time", "Sections", "Sec. R/W/O", "Sec. R/W/O", "Verbal", "Math"});
}

std::string row(std::string_view label, const history::Attempt& a) {
  return columns({std::string(label) + time_mark(a.time_factor), report::visible_text(a.time),
                  std::to_string(a.sections[0].section) + ", " + std::to_string(a.sections[1].section),
                  std::to_string(a.sections[0].section) + ": " + counts(a.sections[0]),
                  std::to_string(a.sections[1].section) + ": " + counts(a.sections[1]), std::to_string(a.scaled[0]),
                  std::to_string(a.scaled[1])});
}

double stored_time_factor(const fs::path& folder, std::string_view code) {
  const PairData& pair = pair_of(code);
  const auto state = clock_file::read(folder, code, {pair.first_section, pair.second_section});
  return state ? state->time_factor : 1.0;
}

std::vector<history::Attempt> stored_now(const fs::path& folder,
                                         const std::map<std::string, std::vector<std::string>>& latest) {
  std::vector<history::Attempt> out;
  for (const report::PairAnswers& p : report::read_answers(folder)) {
    if (!p.answered()) continue;
    const auto it = latest.find(p.code);
    // A single changed record makes the vectors differ, and a pair missing from latest has nothing
    // to match, so both get a row.
    if (it != latest.end() && it->second == p.records) continue;
    // When the answers were last saved: the attempt's own time, not the
    // reader's.
    struct stat st {};
    // If stat fails, the current time stands in, so the row is still made.
    const std::time_t when =
        ::stat((folder / answer_file_name(p.code)).c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    // A pair that current() returns no attempt for is left out without an error.
    if (auto now = history::current(folder, p.code, p.records, when, stored_time_factor(folder, p.code)))
      out.push_back(std::move(*now));
  }
  return out;
}

}  // namespace testtwo::history_table
