#include "progress.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

#include "common.h"
#include "testtwo/history.h"
#include "testtwo/history_table.h"
#include "testtwo/report.h"

namespace menus {

namespace {

namespace fs = std::filesystem;
namespace history = testtwo::history;

// The table: its heading on row 4, a page of rows below it.
constexpr int kHeadingRow = 4;
constexpr int kFirstRow = 5;
constexpr std::size_t kRowsShown = 7;
// The chart: a bar pair per row of the page, rows 13 (800) to 20 (200);
// under each pair its letters (V, M) and its label.
constexpr int kChartTop = 13;
constexpr int kChartBottom = 20;
constexpr int kBarLetters = 21;
constexpr int kBarLabels = 22;
constexpr int kAxisColumn = 5;
constexpr int kFirstSlot = 8;
constexpr int kSlotWidth = 10;
// Told apart by glyph as well as by colour, so that they stay apart on a
// terminal without colour: a full block for verbal, a medium shade for
// math, and a lower half block at the top of a bar for half a row.
constexpr char kVerbalGlyph = '\xDB';
constexpr char kMathGlyph = '\xB1';
constexpr char kHalfGlyph = '\xDC';
constexpr std::array<int, 2> kBarColour = {rt::kLightCyan, rt::kYellow};
constexpr std::array<char, 2> kBarGlyph = {kVerbalGlyph, kMathGlyph};

// Where the history is read from: the first row of the page, or its end.
constexpr std::size_t kLastPage = std::numeric_limits<std::size_t>::max();

// A row as the screen shows it, all of it from a validated attempt (or
// scored here from the answers now stored): printable ASCII only.
struct Row {
  std::string label;
  std::string text;
  std::array<int, 2> scaled{};
};

struct Page {
  history::Kept file;
  std::size_t attempts = 0;  // whole attempts in the history
  std::size_t total = 0;     // rows: the attempts, then the answers now stored
  std::size_t first = 0;     // the row at the top of the page
  std::deque<Row> rows;      // at most kRowsShown
};

Row row_of(std::string label, const history::Attempt& a) {
  return {label, testtwo::history_table::row(label, a), a.scaled};
}

// One pass over the history, line by line: only the page's rows and each
// pair's latest answers are held. The answers now stored follow as rows
// labelled "now", as `trevanic report --history` lists them.
Page read_page(const fs::path& folder, std::size_t first) {
  Page page;
  std::map<std::string, std::vector<std::string>> latest;
  const auto take = [&](Row&& row) {
    const std::size_t at = page.total++;
    if (first == kLastPage) {
      page.rows.push_back(std::move(row));
      if (page.rows.size() > kRowsShown) page.rows.pop_front();
    } else if (at >= first && at < first + kRowsShown) {
      page.rows.push_back(std::move(row));
    }
  };
  const history::ReadResult read = history::for_each(folder, [&](history::Attempt&& a) {
    ++page.attempts;
    take(row_of(std::to_string(page.attempts), a));
    latest[a.pair] = std::move(a.answers);
    return true;
  });
  page.file = read.file;
  if (!page.file.ok()) return page;
  try {
    for (const history::Attempt& now : testtwo::history_table::stored_now(folder, latest)) take(row_of("now", now));
  } catch (const testtwo::report::ReportError&) {
    // An answer file HUB6 could not read would have ended it at its start;
    // one damaged since then only leaves out the rows of what is stored.
  }
  page.first = first == kLastPage ? page.total - page.rows.size() : first;
  return page;
}

// Halves of a row a score's bar takes: one whole cell at 200, the chart's
// eight rows at 800.
int bar_halves(int score) {
  const int span = (kChartBottom - kChartTop + 1) * 2 - 2;
  return 2 + ((std::clamp(score, 200, 800) - 200) * span + 300) / 600;
}

void print_at(rt::System& sys, int row, int col, std::string_view text) {
  sys.locate(row, col);
  sys.print(text);
}

void draw_chart(rt::System& sys, const Page& page) {
  sys.color(rt::kBrown, rt::kBlack);
  print_at(sys, kChartTop, 1, "800");
  print_at(sys, (kChartTop + kChartBottom) / 2, 1, "500");
  print_at(sys, kChartBottom, 1, "200");
  for (int r = kChartTop; r <= kChartBottom; ++r) print_at(sys, r, kAxisColumn, "\xB3");
  for (std::size_t i = 0; i < page.rows.size(); ++i) {
    const Row& row = page.rows[i];
    const int slot = kFirstSlot + static_cast<int>(i) * kSlotWidth;
    for (std::size_t s = 0; s < 2; ++s) {
      const int col = slot + static_cast<int>(s) * 3;
      const int halves = bar_halves(row.scaled[s]);
      sys.color(kBarColour[s], rt::kBlack);
      for (int h = 0; h < halves / 2; ++h) print_at(sys, kChartBottom - h, col, std::string(2, kBarGlyph[s]));
      if (halves % 2) print_at(sys, kChartBottom - halves / 2, col, std::string(2, kHalfGlyph));
      sys.color(rt::kBrown, rt::kBlack);
      print_at(sys, kBarLetters, col, s == 0 ? "V" : "M");
    }
    print_at(sys, kBarLabels, slot, row.label.substr(0, kSlotWidth - 1));
  }
}

void draw(rt::System& sys, const Page& page) {
  sys.color(rt::kBrown, rt::kBlack);
  sys.cls();
  sys.locate(2, 28, 0);
  sys.color(rt::kBlack, rt::kLightCyan);
  sys.print(" Progress: Test Two ");
  sys.color(rt::kLightCyan, rt::kBlack);
  print_at(sys, kHeadingRow, 1, testtwo::history_table::heading());
  sys.color(rt::kBrown, rt::kBlack);
  for (std::size_t i = 0; i < page.rows.size(); ++i)
    print_at(sys, kFirstRow + static_cast<int>(i), 1, page.rows[i].text.substr(0, rt::kCols));
  draw_chart(sys, page);
  rt::rule_line(sys);  // leaves colour 11 on 0
  sys.locate(24, 2);
  for (std::size_t s = 0; s < 2; ++s) {
    sys.color(kBarColour[s], rt::kBlack);
    sys.print(std::string(2, kBarGlyph[s]));
    sys.color(rt::kLightCyan, rt::kBlack);
    sys.print(s == 0 ? " Verbal  " : " Math   ");
  }
  sys.print("SAT scores, 200 to 800");
  const std::string shown = "Rows " + std::to_string(page.first + 1) + "-" +
                            std::to_string(page.first + page.rows.size()) + " of " + std::to_string(page.total);
  print_at(sys, 24, rt::kCols - static_cast<int>(shown.size()), shown);
  print_at(sys, 25, 2, "[\x18] Earlier  [\x19] Later  [Esc] Main menu");
  sys.color(rt::kBrown, rt::kBlack);
}

// Why the history shows nothing, for row 25 of the screen below.
std::string nothing_shown(const Page& page) {
  if (page.file.state == history::State::kFailed)
    return std::string(history::kFileName) + " cannot be read (" + std::strerror(page.file.err) + ").";
  if (!page.file.ok()) return history::what_is_wrong(page.file) + ": it is not read.";
  return "No attempts in the history yet.";
}

enum class Paging { kEarlier, kLater, kBack };
constexpr rt::KeyBinding<Paging> kKeys[] = {
    {rt::key::kUpArrow, Paging::kEarlier}, {rt::key::kDownArrow, Paging::kLater}, {rt::key::kEscKey, Paging::kBack}};

}  // namespace

std::string progress(rt::System& sys) {
  Page page = read_page(sys.folder(), kLastPage);
  // The sitting now stored is an attempt too, before any is in the history.
  if (!page.file.ok() || page.total == 0) return nothing_shown(page);
  const rt::Screen below = sys.screen();
  rt::Wait<Paging> w;
  w.keys = kKeys;
  w.refuse = [&sys] { error_tone(sys); };
  for (;;) {
    draw(sys, page);
    const rt::Waited<Paging> seen = rt::wait(sys, w);
    std::size_t first = page.first;
    if (seen.action == Paging::kBack) break;
    if (seen.action == Paging::kEarlier && first > 0) {
      first -= std::min(first, kRowsShown);
    } else if (seen.action == Paging::kLater && first + kRowsShown < page.total) {
      first = std::min(first + kRowsShown, page.total - kRowsShown);
    } else {
      error_tone(sys);
      continue;
    }
    Page next = read_page(sys.folder(), first);
    // The file changed under the screen (edited, or replaced by a link):
    // back to the menu, which says so.
    if (!next.file.ok() || next.rows.empty()) {
      rt::restore_screen(sys, below);
      return nothing_shown(next);
    }
    page = std::move(next);
  }
  rt::restore_screen(sys, below);
  return {};
}

}  // namespace menus
