// The one writer to the terminal: from the cells of the screen model that
// changed straight to the bytes the terminal needs, with terminfo's strings
// for whatever differs between terminals. It keeps what the terminal shows
// (cells, colours and attributes, cursor) as state across updates, so an
// unchanged colour is never sent again and a cursor move is as short as the
// terminal allows. Nothing it sends is ever read back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen.h"
#include "terminal_colours.h"

namespace rt::term {

// What the terminal's terminfo entry says, padding removed; a string is
// empty when the terminal lacks it. Parameterised strings keep terminfo's
// %-codes and are expanded with expand().
struct Capabilities {
  std::string cup, hpa, vpa, cuf, cub, cuf1, cub1, cr;   // cursor motion
  std::string sgr0, op, bold, blink, rev, setaf, setab;  // attributes, colours
  std::string civis, cnorm;                              // cursor visibility
  std::string smcup, rmcup, clear;                       // the screen
  std::string rmam, smam;                                // automatic margins off, on
  std::string bel, flash;
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... only when the next character comes
  bool msgr = true;   // the cursor may move with attributes on
  int colours = 0;
  bool rgb = false;  // colour numbers are 0xRRGGBB
};

// Loads the terminfo entry of $TERM for the terminal on fd; false when
// there is none. One entry is loaded at a time.
bool load_terminfo(int fd, Capabilities& caps);
void unload_terminfo();
// A parameterised string with its parameters filled in.
std::string expand(const std::string& cap, int p1, int p2 = 0);

class Writer {
 public:
  // unicode: the glyphs go out as UTF-8, else as their ASCII stand-ins.
  Writer(Capabilities caps, ColourMode mode, bool unicode);

  // The window's size. The terminal shows nothing known afterwards.
  void set_size(int rows, int cols);
  // The terminal's state is unknown (after a resize, a resume, a program
  // that ran meanwhile): the next draw clears it and draws everything.
  void forget();
  // The previous program left the screen held: the alternate screen is on
  // and every cell of 80 x 25 is drawn over, so neither is done again.
  void take_held_screen();
  // Whether this program has taken the screen (and must give it back).
  bool screen_taken() const { return taken_; }

  // What takes the terminal from what it shows to the screen.
  std::string draw(const Screen& screen);
  // The message shown while the window is smaller than 80 x 25.
  std::string size_message();
  // The terminal as it was: default attributes, the cursor at the bottom
  // left and shown, the screen of the shell back.
  std::string leave();
  // What goes out before another program takes over the screen as it is.
  std::string hand_over();
  std::string bell() const;
  // What leave() would send, for a crash, when the writer's state cannot
  // be trusted: prepared before it is needed.
  std::string emergency_restore() const;

 private:
  struct Pen {
    int fg = -1, bg = -1;  // terminal colours; -1 the terminal's default
    bool bold = false, reverse = false, blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
    bool plain() const { return *this == Pen{}; }
  };
  Pen pen_of(const Cell& cell) const;
  const std::string& glyph_of(const Cell& cell) const;
  void take_screen(std::string& out);
  void reset_pen(std::string& out);
  void set_pen(const Pen& want, std::string& out);
  void move_to(int row, int col, std::string& out);
  void put(int row, int col, const Cell& cell, std::string& out);
  void show_cursor(bool visible, std::string& out);

  Capabilities caps_;
  ColourMode mode_;
  std::array<Shade, 256> shades_{};        // by fg * 16 + bg
  std::array<std::string, 256> glyphs_{};  // by code-page-437 byte
  int rows_ = kRows, cols_ = kCols;

  bool taken_ = false;      // the alternate screen entered, the screen ours
  bool must_clear_ = true;  // what the terminal shows is unknown
  std::array<Cell, kRows * kCols> shown_{};
  std::array<bool, kRows * kCols> known_{};
  // Per row, the screen's stamp of the row as last drawn (0: not drawn
  // since the terminal was last known): a row still at that stamp is not
  // looked at again.
  std::array<std::uint64_t, kRows> drawn_stamps_{};
  Pen pen_;
  bool pen_known_ = false;
  int row_ = 0, col_ = 0;  // the cursor, 0-based
  bool at_known_ = false;
  int cursor_shown_ = -1;  // -1 unknown
};

}  // namespace rt::term
