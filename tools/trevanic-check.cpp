// trevanic-check: checks a folder of Test Two content files (question texts,
// directions pages, empty answer files) and reports every fault it finds.
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "content_check.h"

namespace {

// The help text spells these values out as digits, so a change here must be made there too.
constexpr int exit_clean = 0;
constexpr int exit_faults = 1;
constexpr int exit_usage = 2;

constexpr std::string_view usage = "Usage: trevanic-check DIR\n";

// The file ranges are fixed text, not derived from the pairs table, and need editing when the
// groups change.
constexpr std::string_view help =
    "Checks the Test Two content files in DIR: the question text files\n"
    "SAT6A0-SAT6A15 and SAT6B0-SAT6B12, the directions files MESS6A* and\n"
    "MESS6B*, and the answer files T6A and T6B in their empty state; and\n"
    "that the pages F1 opens at hold their headings (facts/test_two.h).\n"
    "\n"
    "Every fault is printed as FILE:LINE: problem (LINE 0 for the file as a\n"
    "whole). The rules are in docs/content-format.md.\n"
    "\n"
    "Exit status: 0 no fault, 1 some fault, 2 bad usage.\n";

// Hands back the status instead of exiting, so main can report and return in one statement.
int bad_usage(std::string_view problem) {
  std::cerr << "trevanic-check: " << problem << '\n' << usage;
  return exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
  // Help counts only as the sole argument: "--help DIR" makes argc 3 and ends in the usage error
  // below.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << usage << '\n' << help;
    return exit_clean;
  }
  if (argc != 2) return bad_usage(argc < 2 ? "no folder given" : "more than one folder given");
  const std::string_view folder = argv[1];
  // A lone "-" passes as a folder name; a folder named "-x" can be given as "./-x".
  if (folder.size() > 1 && folder.front() == '-') return bad_usage("unknown option " + std::string(folder));
  std::error_code error;
  // With the error_code overload, a path that cannot be examined yields false instead of throwing.
  if (!std::filesystem::is_directory(folder, error)) return bad_usage(std::string(folder) + ": not a folder");

  const auto faults = trevanic::content::check_folder(folder);
  for (const auto& fault : faults) std::cout << fault.file << ':' << fault.line << ": " << fault.problem << '\n';
  // Puts the faults out before the total goes to standard error, so the total comes last on a
  // shared terminal.
  std::cout.flush();
  if (faults.empty()) return exit_clean;
  std::cerr << "trevanic-check: " << faults.size() << (faults.size() == 1 ? " fault\n" : " faults\n");
  return exit_faults;
}
