// The glyphs of code page 437, the PC's character set: each of the 256
// bytes a text can hold is drawn as a glyph, control codes included, so no
// byte of a text ever reaches the terminal as a control character.
#pragma once

#include <cstdint>
#include <string>

namespace rt::cp437 {

// The Unicode character that shows the byte's glyph. 0 and 255, blanks on
// the PC, give U+0020.
char32_t to_unicode(std::uint8_t c);

// A printable ASCII character (32-126) that stands in for the glyph where
// the terminal cannot show Unicode: the letter without its accent, "-" "="
// "|" "+" for the box lines, "<" ">" "^" "v" for the arrows.
char to_ascii(std::uint8_t c);

// The UTF-8 bytes of a character of the Basic Multilingual Plane, which
// holds every glyph of the code page.
std::string utf8(char32_t u);

}  // namespace rt::cp437
