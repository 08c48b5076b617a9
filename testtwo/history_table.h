// The history of attempts as a table, for `trevanic report --history` and
// HUB6's progress screen alike: the columns of a row, and the answers now
// stored as rows of their own while the history does not hold them yet.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testtwo/history.h"

namespace testtwo::history_table {

// "30/10/5": right, wrong and omitted of a section.
std::string counts(const history::SectionCount& c);

// The heading and one row of the table, without a line end: the label at
// column 1, the time at 10, the sections at 30, the counts at 39 and 53,
// the scores at 67 and 75, within 80 columns. A row taken with extended
// time has "x1.5" or "x2" after its label. What a row holds came through
// history::parse (or was scored here), so it is plain printable ASCII.
std::string heading();
std::string row(std::string_view label, const history::Attempt& a);

// The extended-time factor the stored answers of a pair were given with,
// as its clock file keeps it (1 without one).
double stored_time_factor(const std::filesystem::path& folder, std::string_view code);

// The answers now stored in folder, one attempt per pair with answers
// whose records are not those of the pair's latest attempt in the history
// (latest: its records by pair code), 6A first, each timed when its answer
// file was last saved. The history keeps an attempt only when the next one
// begins, so these are the rows labelled "now". A missing or damaged
// answer file is a report::ReportError.
std::vector<history::Attempt> stored_now(const std::filesystem::path& folder,
                                         const std::map<std::string, std::vector<std::string>>& latest);

}  // namespace testtwo::history_table
