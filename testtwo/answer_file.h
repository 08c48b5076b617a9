// What is wrong with an answer file, told in words a student can act on.
// Shared by the error screens of HUB6 and the test module, the report and
// the launcher's check; plain system calls only (of the run-time layer and
// the records reader, their headers' constants and inline rules), so the
// launcher links nothing of the run-time layer.
//
// Nothing here ever waits on a file: a name that is not a regular file
// (a named pipe above all) is never opened, and a regular one is opened
// without blocking.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testtwo::answer_file {

// kSplitLine: a line holds a comma, so that it would read as more than one
// record and shift every answer after it; the programs refuse it as they
// refuse a short file.
enum class Fault { kNone, kMissing, kNotAFile, kUnreadable, kShort, kBadRecord, kSplitLine, kForeignLink };

struct Finding {
  Fault fault = Fault::kNone;
  std::string detail;  // kNotAFile: "a folder", ...; kUnreadable: the reason; kBadRecord, kSplitLine: the line
  int lines = 0;       // kShort: the lines it has; kBadRecord, kSplitLine: the line's number
  int questions = 0;   // the lines it should have
  int records = 0;     // kSplitLine: the records the line would read as

  bool damaged() const { return fault != Fault::kNone; }
  // What is wrong, to follow the file's name: "has 40 lines of 80",
  // "is a named pipe, not a file". Empty when nothing is.
  std::string describe() const;
};

// "a folder", "a named pipe", ... when path names something that is there
// but is not a regular file (links followed); nullopt otherwise. Never
// opens it.
std::optional<std::string> not_a_file(const std::filesystem::path& path);

// Looks the file over: there, reached through no link of another user
// (such a link is never followed, as the programs never follow it), a
// regular file, readable, at least `questions` lines (an empty file is a
// fresh one and passes), and one record on each of them (no comma within
// the part of a line a read keeps, as testtwo::read_records refuses it).
// With check_records, each of its first `questions` records must also be
// "-", "P" or a letter A to E, as the test modules write them (a line with
// a comma is then such a record).
Finding inspect(const std::filesystem::path& path, int questions, bool check_records);

// The system's reason for err in the middle of a sentence:
// "permission denied".
std::string reason(int err);

// An answer file with no answers: one "-" line per question, CR LF.
std::string fresh(int questions);

}  // namespace testtwo::answer_file
