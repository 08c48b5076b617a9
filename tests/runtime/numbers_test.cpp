/*
 * Checks floats turned into text, text read as floats, and floats made whole. Text keeps a place
 * for the sign, a space unless negative, and the print form adds a space behind. Reading takes the
 * number a text starts with, or 0.
 */
#include "runtime/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(Numbers, NumberTextAndPrintForm) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      {0, " 0"},
      {5, " 5"},
      {-5, "-5"},
      {60, " 60"},
      {800, " 800"},
      {53.5f, " 53.5"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {1.0f / 3, " .3333333"},
      {32767, " 32767"},
      {1234567, " 1234567"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::number_text(c.v), c.text) << c.v;
    EXPECT_EQ(rt::number_print(c.v), std::string(c.text) + " ") << c.v;
  }
  EXPECT_EQ(rt::number_text(5).size(), 2u) << "callers right-align by this length";
}

TEST(Numbers, TextValue) {
  struct Case {
    const char* text;
    float v;
  };
  // Reading stops where the number does: 0x10 gives the 0 before the x, and 1e drops an exponent
  // without digits.
  const Case cases[] = {
      {"2", 2},  {"  12", 12}, {"05", 5},    {"3 pages", 3}, {"-4", -4}, {"1.5", 1.5f}, {"", 0},  {"abc", 0},
      {"  ", 0}, {"+7", 7},    {"1E2", 100}, {"0x10", 0},    {"inf", 0}, {"nan", 0},    {".", 0}, {"1e", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::text_value(c.text), c.v) << '"' << c.text << '"';
  // Too large for a float: the result is the largest finite one, not infinity.
  EXPECT_EQ(rt::text_value("99999999999999999999999999999999999999999999"), 3.40282347e38f);
}

TEST(Numbers, ToIntegerAndWholePart) {
  EXPECT_EQ(rt::to_integer(27.6f), 28);
  EXPECT_EQ(rt::to_integer(27.4f), 27);
  EXPECT_EQ(rt::to_integer(-1.6f), -2);
  EXPECT_EQ(rt::to_integer(40000.0f), 32767);
  EXPECT_EQ(rt::to_integer(-40000.0f), -32768);
  EXPECT_EQ(rt::whole_part(30.99f - 0.5f), 30.0f);
  EXPECT_EQ(rt::whole_part(29.99f), 29.0f);
  EXPECT_EQ(rt::whole_part(19.75f), 19.0f);
  // Rounds down, not towards zero.
  EXPECT_EQ(rt::whole_part(-0.5f), -1.0f);
}

}  // namespace
