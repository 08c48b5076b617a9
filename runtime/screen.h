// The 80 x 25 text screen as the programs draw on it: a code-page-437 byte
// and its colours per cell, a cursor and the current colours. A plain value
// type; the terminal backend only copies it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';  // code page 437
  std::uint8_t fg = 7;    // 0-15
  std::uint8_t bg = 0;    // 0-15
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  Screen();

  // All cells blank in the current colours; cursor to row 1, column 1.
  void clear();
  // Foreground 0-15, or 16-31 for that colour less 16, blinking; a
  // background below 0 keeps the current one.
  void color(int fg, int bg = -1);
  // Rows 1-25, columns 1-80; 0 keeps the current row or column. Cursor
  // flag: 0 hides the cursor, 1 shows it, below 0 leaves it as it is.
  void locate(int row, int col = 0, int cursor = -1);
  // Text at the cursor in the current colours. Text running past column 80
  // goes on at column 1 of the next row; a line end right after a row
  // filled to column 80 adds no blank row. Going below row 24 scrolls
  // rows 1-24 up by one.
  void print(std::string_view text, bool line_end = false);

  const Cell& cell(int row, int col) const;  // 1-based
  // Row as 80 code-page-437 bytes.
  std::string row_text(int row) const;
  // Columns col .. col+len-1 of a row.
  std::string text_at(int row, int col, int len) const;
  // All 25 rows, each ended by '\n', trailing blanks kept.
  std::string dump() const;

  int cursor_row() const { return row_; }
  // 1-80; 81 while a full row waits for its wrap.
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  bool blink() const { return blink_; }

  // Bumped by every change of a cell, of the cursor's visibility, or of
  // the position of a visible cursor, so a backend can tell cheaply
  // whether there is anything to send.
  std::uint64_t version() const { return version_; }
  // A stamp of the last change of a row (1-25), unique among all the
  // changes of every screen of the process, copies included: two rows with
  // the same stamp hold the same cells, so a backend that drew a row at one
  // stamp need not look at it again while the stamp stays.
  std::uint64_t row_stamp(int row) const { return row_stamps_[static_cast<std::size_t>(row - 1)]; }

 private:
  void newline();
  void put(std::uint8_t ch);
  // Rows first to last changed: new stamps.
  void stamp_rows(int first, int last);

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1;
  int col_ = 1;
  bool cursor_visible_ = false;
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  bool blink_ = false;
  std::uint64_t version_ = 0;
  std::array<std::uint64_t, kRows> row_stamps_{};
};

}  // namespace rt
