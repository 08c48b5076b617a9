// Sequential text files by bare name in the working folder.
//
// A file opened for writing goes to a temporary file beside the real one and
// replaces it atomically (flushed to disk, then renamed) when it is closed,
// so an interrupted save never leaves a truncated answer file. The saved
// file keeps the old one's permission bits; a symbolic link stays, and its
// target is replaced. Only links that the user running the program owns
// are followed, by reads and saves alike: another user's is error 77, with
// nothing read or written through it. Only regular files are read. Read
// lines longer than kMaxLine bytes are cut; the rest of such a line is
// skipped.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "errors.h"

namespace rt {

enum class FileMode { kInput, kOutput };

// Whether a symbolic link under the name is followed: the answer files are
// (a save replaces the link's target), a file the programs keep for
// themselves is not (its link is never read, and a save replaces the link).
enum class Links { kFollow, kNoFollow };

// A new, empty file beside target (".T6A.XXXXXX" in target's folder) under
// a name no one can foresee, made with O_EXCL: whatever is planted under
// that name, a link above all, is never opened. Mode 0600, close-on-exec.
// Its descriptor, and its name in temp; -1 with errno on failure. A file
// of this pattern left by a killed process goes at the next load of target.
int make_temp_beside(const std::filesystem::path& target, std::filesystem::path& temp);

// Failure of one file operation; the System routes it to the error trap.
struct FileFailure {
  Error error;
};

class FileTable {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  explicit FileTable(std::filesystem::path folder = ".");
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Each throws FileFailure on failure and leaves the table as it was, so
  // that the operation can be tried again.
  void open(int number, std::string_view name, FileMode mode, Links links = Links::kFollow);
  bool at_end(int number);
  // Leading and trailing blanks dropped; ends at a comma or a line end; an empty line
  // gives an empty field. Reading at the end is error 62.
  std::string read_field(int number);
  // The whole next line without its line end (CR LF or LF).
  std::string read_line(int number);
  // The text and CR LF.
  void write_line(int number, std::string_view text);
  // Closing a file opened for writing commits it.
  void close(int number);
  // Drops a file opened for writing without committing it: the old content
  // stays. A failure leaves it open but never to be committed, so that
  // discarding again (or closing) finishes the job.
  void discard(int number);
  // Commits files open for writing; with discard_output, drops them instead
  // (the old content stays).
  void close_all(bool discard_output = false);

  const std::filesystem::path& folder() const { return folder_; }
  bool any_open() const { return !open_.empty(); }
  // Whether closing would commit a file opened for writing: that file, or
  // with -1 any.
  bool committing(int number = -1) const;

 private:
  struct OpenFile {
    std::string name;
    FileMode mode = FileMode::kInput;
    std::FILE* fp = nullptr;       // input
    int fd = -1;                   // output: the temporary file, until synced
    std::filesystem::path temp;    // output: its name
    std::filesystem::path target;  // output: the file it replaces (a link's target)
    std::string pending;           // output: the lines, written at commit
    bool synced = false;           // output: temp holds pending, on disk
    bool discarded = false;        // output: never to be committed
    std::string partial;           // input: a line whose read failed part-way
    bool resuming = false;         //   ... and is to go on at the retry
    bool after_cr = false;         //   ... after its CR
  };
  OpenFile& get(int number, FileMode mode);
  int next(OpenFile& f);
  int peek(OpenFile& f);
  std::string read_text(int number, bool field);
  void remove_stale_temps(const std::string& name);
  void commit(OpenFile& f);
  static void drop(OpenFile& f);

  std::filesystem::path folder_;
  std::map<int, OpenFile> open_;
  std::set<std::string> cleaned_;  // names whose stale temporary files are gone
};

}  // namespace rt
