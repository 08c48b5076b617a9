// The test module's colours and the small helpers that print in them.
#pragma once

#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace exam {

// The module's three colour pairs. Every screen returns to the normal
// colours after a highlighted or inverse item.
inline void normal_colour(rt::System& sys) { sys.color(rt::kBrown, rt::kBlack); }
// Prompts, messages, the clock row, highlighted text lines.
inline void highlight_colour(rt::System& sys) { sys.color(rt::kLightCyan, rt::kBlack); }
// The section header, a prompt's default answer, question numbers, label boxes.
inline void inverse_colour(rt::System& sys) { sys.color(rt::kBlack, rt::kLightCyan); }

// A text line in the highlight or the normal colours.
inline void line_colour(rt::System& sys, bool highlighted) {
  if (highlighted) {
    highlight_colour(sys);
  } else {
    normal_colour(sys);
  }
}

// Text at row, column in the current colours.
inline void print_at(rt::System& sys, int row, int col, std::string_view text, bool line_end = false) {
  sys.locate(row, col);
  sys.print(text, line_end);
}

// Text at the cursor in inverse, then the normal colours.
inline void print_inverse(rt::System& sys, std::string_view text) {
  inverse_colour(sys);
  sys.print(text);
  normal_colour(sys);
}

inline const std::string kBlank10(10, ' ');
inline const std::string kBlank40(40, ' ');
inline const std::string kBlank80(80, ' ');

}  // namespace exam
