// What the end-to-end tests share: where the programs are, and working
// folders made for each test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/testutil.h"
#include "vtdriver.h"

namespace e2e {

inline std::filesystem::path program_dir() {
  const char* dir = std::getenv("TREVANIC_PROGRAM_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(TREVANIC_BUILT_PROGRAMS);
}

inline std::filesystem::path probe() { return TREVANIC_PROBE; }

inline std::filesystem::path source_dir() {
  const char* dir = std::getenv("TREVANIC_SOURCE_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(TREVANIC_SOURCE);
}

// An answer file of n records, each "-" unless given.
inline std::string answers(int n, int answered = 0, char letter = 'A') {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i < answered ? std::string(1, letter) : "-") + "\r\n";
  return s;
}

}  // namespace e2e
