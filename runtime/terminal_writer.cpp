#include "terminal_writer.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "cp437.h"

namespace rt::term {

namespace {

// The shortest of the ways to get somewhere.
void keep_shorter(std::string& best, std::string candidate) {
  if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

Writer::Writer(Capabilities caps, ColourMode mode, bool unicode) : caps_(std::move(caps)), mode_(mode) {
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 16; ++bg) shades_[static_cast<std::size_t>(fg * 16 + bg)] = shade_for(mode_, fg, bg);
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char32_t u = cp437::to_unicode(byte);
    // A glyph the locale cannot show in one column gets its stand-in too.
    glyphs_[static_cast<std::size_t>(c)] =
        unicode && ::wcwidth(static_cast<wchar_t>(u)) == 1 ? cp437::utf8(u) : std::string(1, cp437::to_ascii(byte));
  }
}

void Writer::set_size(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  forget();
}

void Writer::forget() {
  must_clear_ = true;
  known_.fill(false);
  drawn_stamps_.fill(0);
  pen_known_ = false;
  at_known_ = false;
  cursor_shown_ = -1;
}

void Writer::take_held_screen() {
  taken_ = true;
  must_clear_ = false;
}

Writer::Pen Writer::pen_of(const Cell& cell) const {
  const Shade& s = shades_[static_cast<std::size_t>((cell.fg & 15) * 16 + (cell.bg & 15))];
  return Pen{s.fg, s.bg, s.bold, s.reverse, cell.blink};
}

const std::string& Writer::glyph_of(const Cell& cell) const {
  static const std::string blank = " ";
  if (shades_[static_cast<std::size_t>((cell.fg & 15) * 16 + (cell.bg & 15))].blank) return blank;
  return glyphs_[cell.ch];
}

void Writer::take_screen(std::string& out) {
  if (!taken_) {
    out += caps_.smcup;
    taken_ = true;
  }
  if (must_clear_) {
    // Cleared in the default colours: the window beyond 80 x 25 stays the
    // user's.
    reset_pen(out);
    out += caps_.clear;
    at_known_ = !caps_.clear.empty();
    row_ = col_ = 0;
    must_clear_ = false;
  }
}

void Writer::reset_pen(std::string& out) {
  if (pen_known_ && pen_.plain()) return;
  out += caps_.sgr0;
  if (mode_ != ColourMode::kNone) out += caps_.op;
  pen_ = Pen{};
  pen_known_ = true;
}

void Writer::set_pen(const Pen& want, std::string& out) {
  if (pen_known_ && pen_ == want) return;
  // Attributes are only ever turned off all at once, and a colour back to
  // the default only with them.
  if (!pen_known_ || (pen_.bold && !want.bold) || (pen_.reverse && !want.reverse) || (pen_.blink && !want.blink) ||
      (pen_.fg >= 0 && want.fg < 0) || (pen_.bg >= 0 && want.bg < 0)) {
    out += caps_.sgr0;
    pen_ = Pen{};
  }
  if (want.bold && !pen_.bold) out += caps_.bold;
  if (want.reverse && !pen_.reverse) out += caps_.rev;
  if (want.blink && !pen_.blink) out += caps_.blink;
  if (want.fg != pen_.fg) out += expand(caps_.setaf, want.fg);
  if (want.bg != pen_.bg) out += expand(caps_.setab, want.bg);
  pen_ = want;
  pen_known_ = true;
}

void Writer::move_to(int row, int col, std::string& out) {
  if (at_known_ && row_ == row && col_ == col) return;
  // Some terminals would draw the motion in the current attributes.
  if (!caps_.msgr && pen_known_ && !pen_.plain()) reset_pen(out);
  std::string best = expand(caps_.cup, row, col);
  if (at_known_ && row == row_) {
    keep_shorter(best, expand(caps_.hpa, col));
    if (col == 0) keep_shorter(best, caps_.cr);
    const int ahead = col - col_;
    if (ahead > 0) {
      keep_shorter(best, expand(caps_.cuf, ahead));
      keep_shorter(best, repeated(caps_.cuf1, ahead));
      // Drawing the cells in between again, when they already show what
      // the current attributes would draw.
      std::string again;
      bool same = pen_known_;
      for (int c = col_; c < col && same; ++c) {
        const std::size_t i = static_cast<std::size_t>(row * kCols + c);
        same = known_[i] && pen_of(shown_[i]) == pen_;
        if (same) again += glyph_of(shown_[i]);
      }
      if (same) keep_shorter(best, again);
    } else {
      keep_shorter(best, expand(caps_.cub, -ahead));
      keep_shorter(best, repeated(caps_.cub1, -ahead));
    }
  } else if (at_known_ && col == col_) {
    keep_shorter(best, expand(caps_.vpa, row));
  }
  out += best;
  row_ = row;
  col_ = col;
  at_known_ = true;
}

void Writer::put(int row, int col, const Cell& cell, std::string& out) {
  const std::size_t i = static_cast<std::size_t>(row * kCols + col);
  shown_[i] = cell;
  known_[i] = true;
  // The last cell of a terminal that wraps at once would scroll it: drawn
  // with the wrap turned off, or not at all.
  const bool corner = row == rows_ - 1 && col == cols_ - 1 && caps_.am && !caps_.xenl;
  if (corner && caps_.rmam.empty()) return;
  move_to(row, col, out);
  set_pen(pen_of(cell), out);
  if (corner) out += caps_.rmam;
  out += glyph_of(cell);
  if (corner) out += caps_.smam;
  ++col_;
  // In the last column the cursor waits for a wrap, or has wrapped: where
  // it stands depends on the terminal.
  if (col_ >= cols_) at_known_ = false;
}

void Writer::show_cursor(bool visible, std::string& out) {
  if (cursor_shown_ == static_cast<int>(visible)) return;
  out += visible ? caps_.cnorm : caps_.civis;
  cursor_shown_ = visible;
}

std::string Writer::draw(const Screen& screen) {
  std::string out;
  take_screen(out);
  if (!screen.cursor_visible()) show_cursor(false, out);
  for (int r = 0; r < kRows; ++r) {
    std::uint64_t& drawn = drawn_stamps_[static_cast<std::size_t>(r)];
    const std::uint64_t stamp = screen.row_stamp(r + 1);
    if (drawn == stamp) continue;
    for (int c = 0; c < kCols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * kCols + c);
      const Cell& cell = screen.cell(r + 1, c + 1);
      if (!known_[i] || !(shown_[i] == cell)) put(r, c, cell, out);
    }
    drawn = stamp;
  }
  if (screen.cursor_visible()) {
    move_to(screen.cursor_row() - 1, std::min(screen.cursor_col(), kCols) - 1, out);
    show_cursor(true, out);
  }
  return out;
}

std::string Writer::size_message() {
  std::string out;
  must_clear_ = true;
  take_screen(out);
  show_cursor(false, out);
  const std::string sentences[] = {
      "This program needs a terminal of at least " + std::to_string(kCols) + " x " + std::to_string(kRows) + ".",
      "This one is " + std::to_string(cols_) + " x " + std::to_string(rows_) + ".",
      "Please make the window larger.",
  };
  int row = 0;
  auto put_line = [&](std::string& line) {
    // Never the last cell of a terminal that would scroll for it.
    const int room = cols_ - (row == rows_ - 1 && caps_.am && !caps_.xenl ? 1 : 0);
    if (row < rows_) out += expand(caps_.cup, row, 0) + line.substr(0, static_cast<std::size_t>(std::max(room, 0)));
    ++row;
    line.clear();
  };
  for (const std::string& sentence : sentences) {
    // Word by word, so that a narrow window still shows whole words.
    std::string line;
    for (std::size_t at = 0; at < sentence.size();) {
      std::size_t end = sentence.find(' ', at);
      if (end == std::string::npos) end = sentence.size();
      const std::string word = sentence.substr(at, end - at);
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols_) put_line(line);
      if (!line.empty()) line += ' ';
      line += word;
      at = end + 1;
    }
    if (!line.empty()) put_line(line);
  }
  // The next screen is drawn afresh.
  forget();
  return out;
}

std::string Writer::leave() {
  std::string out;
  if (!taken_) return out;
  reset_pen(out);
  out += expand(caps_.cup, rows_ - 1, 0);
  out += caps_.rmcup;
  // After leaving the alternate screen: some terminals take the cursor's
  // visibility back with it.
  out += caps_.cnorm;
  taken_ = false;
  forget();
  return out;
}

std::string Writer::hand_over() {
  std::string out;
  reset_pen(out);
  return out;
}

std::string Writer::bell() const { return caps_.bel.empty() ? caps_.flash : caps_.bel; }

std::string Writer::emergency_restore() const {
  return caps_.sgr0 + (mode_ != ColourMode::kNone ? caps_.op : "") + caps_.rmcup + caps_.cnorm;
}

}  // namespace rt::term
