// Number printing and conversions as the programs use them, on
// single-precision values.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Number to text: a blank (non-negative) or "-", then the digits; no point
// for whole numbers; up to seven significant digits, with no leading zero
// before the point (".5").
std::string number_text(float v);
// Print form: number_text and one trailing blank.
std::string number_print(float v);
// The value of the number at the start of a text, leading blanks skipped;
// 0 when there is none.
float text_value(std::string_view text);
// Nearest whole number, halves to even, held in 16 bits (clamped).
int to_integer(float v);
// Largest whole number not above v.
float whole_part(float v);

}  // namespace rt
