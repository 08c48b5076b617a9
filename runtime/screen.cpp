#include "screen.h"

#include <algorithm>
#include <atomic>

namespace rt {

namespace {
int index_of(int row, int col) { return (row - 1) * kCols + (col - 1); }

// Stamps are never 0, which a backend may keep for "not drawn".
std::uint64_t next_stamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

void Screen::stamp_rows(int first, int last) {
  for (int r = first; r <= last; ++r) row_stamps_[static_cast<std::size_t>(r - 1)] = next_stamp();
}

Screen::Screen() { clear(); }

void Screen::clear() {
  cells_.fill(Cell{' ', fg_, bg_, false});
  row_ = 1;
  col_ = 1;
  ++version_;
  stamp_rows(1, kRows);
}

void Screen::color(int fg, int bg) {
  if (fg >= 0) {
    blink_ = fg >= 16;
    fg_ = static_cast<std::uint8_t>(fg % 16);
  }
  if (bg >= 0) bg_ = static_cast<std::uint8_t>(bg % 16);
}

void Screen::locate(int row, int col, int cursor) {
  int old_row = row_, old_col = col_;
  bool old_visible = cursor_visible_;
  if (row >= 1 && row <= kRows) row_ = row;
  if (col >= 1 && col <= kCols) col_ = col;
  if (cursor >= 0) cursor_visible_ = cursor != 0;
  // A hidden cursor's moves show nothing.
  if (cursor_visible_ != old_visible || (cursor_visible_ && (row_ != old_row || col_ != old_col))) ++version_;
}

// Moves to column 1 of the next row. Below row 24 the rows 1-24 scroll up;
// row 25 lies outside the scrolling area and stays where it is.
void Screen::newline() {
  col_ = 1;
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  if (row_ == kRows) return;
  std::copy(cells_.begin() + kCols, cells_.begin() + (kRows - 1) * kCols, cells_.begin());
  std::fill(cells_.begin() + (kRows - 2) * kCols, cells_.begin() + (kRows - 1) * kCols, Cell{' ', fg_, bg_, false});
  ++version_;
  stamp_rows(1, kRows - 1);
}

void Screen::put(std::uint8_t ch) {
  // A full row wraps only when the next character comes, so that text
  // ending in column 80 of row 24 does not scroll.
  if (col_ > kCols) newline();
  Cell& cell = cells_[index_of(row_, col_)];
  Cell drawn{ch, fg_, bg_, blink_};
  // Drawing what is already there changes nothing: the clock row is
  // redrawn on every poll, and only real changes need to reach the display.
  if (!(cell == drawn)) {
    cell = drawn;
    ++version_;
    stamp_rows(row_, row_);
  }
  ++col_;
}

void Screen::print(std::string_view text, bool line_end) {
  for (char c : text) put(static_cast<std::uint8_t>(c));
  if (line_end) newline();
  if (cursor_visible_) ++version_;
}

const Cell& Screen::cell(int row, int col) const {
  static const Cell outside{};
  if (row < 1 || row > kRows || col < 1 || col > kCols) return outside;
  return cells_[index_of(row, col)];
}

std::string Screen::row_text(int row) const { return text_at(row, 1, kCols); }

std::string Screen::text_at(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c <= kCols; ++c) out.push_back(static_cast<char>(cell(row, c).ch));
  return out;
}

std::string Screen::dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += row_text(r) + '\n';
  return out;
}

}  // namespace rt
