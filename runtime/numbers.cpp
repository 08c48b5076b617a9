#include "numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rt {

std::string number_text(float v) {
  char buf[40];
  buf[0] = (v < 0) ? '-' : ' ';
  // Seven significant digits: what a single-precision value holds.
  std::snprintf(buf + 1, sizeof buf - 1, "%.7G", static_cast<double>(std::fabs(v)));
  // No leading zero before the point.
  if (buf[1] == '0' && buf[2] == '.') return std::string(1, buf[0]) + (buf + 2);
  return std::string(buf);
}

std::string number_print(float v) {
  std::string out = number_text(v);
  out.push_back(' ');
  return out;
}

float text_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Take the longest prefix that forms a number: sign, digits, point,
  // exponent. strtod alone would also accept hex, "inf" and "nan".
  std::size_t j = i;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
  std::size_t digits = 0;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, ++digits;
  if (j < text.size() && text[j] == '.') {
    ++j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, ++digits;
  }
  if (digits == 0) return 0.0f;
  if (j < text.size() && (text[j] == 'E' || text[j] == 'e' || text[j] == 'D' || text[j] == 'd')) {
    std::size_t k = j + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
      j = k;
    }
  }
  std::string number(text.substr(i, j - i));
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
    return value < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

int to_integer(float v) {
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(static_cast<double>(v));  // halves to even
  if (r > 32767) return 32767;
  if (r < -32768) return -32768;
  return static_cast<int>(r);
}

float whole_part(float v) { return std::floor(v); }

}  // namespace rt
