// Checking a content folder: every question text file, directions file and
// answer file of both pairs, held to the rules of content_rules.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace trevanic::content {

// One fault: the file's path (the folder joined with the file's name), the
// line it is on (0 for the file as a whole) and what is wrong, in the words
// the report prints.
struct Fault {
  std::string file;
  int line = 0;
  std::string problem;
};

// Every fault of the folder, file by file in a fixed order (pair "6A" before
// "6B"; question files, then directions files, then the answer file) and
// within a file by line.
std::vector<Fault> check_folder(const std::filesystem::path& folder);

}  // namespace trevanic::content
