#include "runtime/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace {

using rt::cp437::to_ascii;
using rt::cp437::to_unicode;

TEST(Cp437, GlyphsTheProgramsDraw) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
    char ascii;
  };
  const Case cases[] = {
      {17, U'\u25C4', '<'},  {24, U'\u2191', '^'},  {26, U'\u2192', '>'},  {27, U'\u2190', '<'},  {174, U'\u00AB', '<'},
      {196, U'\u2500', '-'}, {205, U'\u2550', '='}, {217, U'\u2518', '+'}, {'A', U'A', 'A'},      {' ', U' ', ' '},
      {'~', U'~', '~'},      {130, U'\u00E9', 'e'}, {227, U'\u03C0', 'p'}, {219, U'\u2588', '#'}, {127, U'\u2302', '^'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_unicode(c.byte), c.glyph) << "byte " << int(c.byte);
    EXPECT_EQ(to_ascii(c.byte), c.ascii) << "byte " << int(c.byte);
  }
}

TEST(Cp437, NoByteBecomesAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    char32_t u = to_unicode(byte);
    // Refuses C0, DEL and the C1 range 0x80 to 0x9F, which a terminal may act on instead of
    // drawing.
    EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << "byte " << b;
    char a = to_ascii(byte);
    EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << "byte " << b;
  }
  // The blanks of the PC (0, 32, 255) are blanks.
  for (int b : {0, 32, 255}) {
    EXPECT_EQ(to_unicode(static_cast<std::uint8_t>(b)), U' ');
    EXPECT_EQ(to_ascii(static_cast<std::uint8_t>(b)), ' ');
  }
}

TEST(Cp437, EveryGlyphIsItsOwnCharacterOneColumnWide) {
  std::set<char32_t> seen;
  // wcwidth() answers by the current LC_CTYPE, so without a UTF-8 locale the widths below would
  // mean nothing.
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8")) << "the C.UTF-8 locale is missing";
  // Leaves out 0 and 255: both give the blank that 32 gives and would count as repeats.
  for (int b = 1; b < 255; ++b) {
    char32_t u = to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats a glyph";
    EXPECT_EQ(::wcwidth(static_cast<wchar_t>(u)), 1) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
