// Reading back a captured WAV file and measuring the wave in it, for the
// sound tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace soundtest {

struct Wav {
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};

inline std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}

// Reads a mono 16-bit PCM WAV file of the plain 44-byte header form,
// checking every field a player relies on.
inline Wav read_wav(const std::filesystem::path& path) {
  const std::string b = testutil::read_file(path);
  const auto fail = [&](const char* what) { throw std::runtime_error(path.string() + ": " + what); };
  if (b.size() < 44) fail("shorter than a header");
  if (b.compare(0, 4, "RIFF") || b.compare(8, 8, "WAVEfmt ") || b.compare(36, 4, "data")) fail("not a WAV header");
  if (le(b, 4, 4) != b.size() - 8) fail("RIFF size does not match the file");
  if (le(b, 16, 4) != 16 || le(b, 20, 2) != 1) fail("not integer PCM");
  if (le(b, 22, 2) != 1) fail("not mono");
  if (le(b, 34, 2) != 16 || le(b, 32, 2) != 2) fail("not 16-bit");
  Wav wav;
  wav.rate = le(b, 24, 4);
  if (le(b, 28, 4) != wav.rate * 2) fail("byte rate does not match the sample rate");
  const std::uint32_t data = le(b, 40, 4);
  if (data != b.size() - 44 || data % 2) fail("data size does not match the file");
  for (std::size_t at = 44; at < b.size(); at += 2) wav.samples.push_back(static_cast<std::int16_t>(le(b, at, 2)));
  return wav;
}

// Where the wave changes sign, passing over samples at rest (0).
inline std::vector<std::size_t> zero_crossings(const std::vector<std::int16_t>& s, std::size_t from = 0,
                                               std::size_t to = SIZE_MAX) {
  std::vector<std::size_t> at;
  int last = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
    const int sign = (s[i] > 0) - (s[i] < 0);
    if (sign == 0) continue;
    if (last != 0 && sign != last) at.push_back(i);
    last = sign;
  }
  return at;
}

// The frequency told by the crossings: two a cycle, evenly spaced.
inline double frequency(const std::vector<std::size_t>& crossings, double rate) {
  if (crossings.size() < 2) return 0;
  return rate * static_cast<double>(crossings.size() - 1) /
         (2.0 * static_cast<double>(crossings.back() - crossings.front()));
}

}  // namespace soundtest
