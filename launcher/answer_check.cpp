#include "answer_check.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "facts/test_two.h"
#include "runtime/file_kind.h"
#include "runtime/write_all.h"
#include "testtwo/answer_file.h"

namespace answer_check {

namespace fs = std::filesystem;

namespace {

std::string now_stamp() {
  const time_t t = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

bool taken(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Writes content to a new file of an unpredictable name made from path
// (its XXXXXX replaced, O_EXCL: nothing planted under a name is ever
// followed or removed), flushed to disk. The mode is the usual one for a
// new file under the user's umask.
bool write_new(std::string& path, const std::string& content, std::string& error) {
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0 || !rt::write_all(fd, content)) {
    error = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  if (::fsync(fd) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  ::close(fd);
  return true;
}

// One line from fd, as a terminal in line mode gives it; read a byte at a
// time so that nothing typed after it is taken from the programs.
std::string read_answer(int fd) {
  std::string line;
  char c;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (line.size() < 64) line += c;
  }
  return line;
}

bool yes(const std::string& answer) {
  std::size_t at = answer.find_first_not_of(" \t\r");
  return at != std::string::npos && (answer[at] == 'y' || answer[at] == 'Y');
}

}  // namespace

std::string kept_name(const std::string& name, const std::string& stamp) { return name + ".damaged-" + stamp; }

bool set_aside(const fs::path& folder, const std::string& name, int questions, const std::string& stamp,
               std::string& kept, std::string& error) {
  std::string fresh = (folder / ("." + name + ".fresh-XXXXXX")).string();
  if (!write_new(fresh, testtwo::answer_file::fresh(questions), error)) return false;
  kept = kept_name(name, stamp);
  for (int n = 2; taken(folder / kept); ++n) kept = kept_name(name, stamp) + "-" + std::to_string(n);
  // The damaged file (a link, a folder, a pipe: whatever is there) moves
  // as it is; its content is never touched.
  if (::rename((folder / name).c_str(), (folder / kept).c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(fresh.c_str());
    return false;
  }
  if (::rename(fresh.c_str(), (folder / name).c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(fresh.c_str());
    ::rename((folder / kept).c_str(), (folder / name).c_str());  // back as it was
    return false;
  }
  rt::sync_folder(folder);
  return true;
}

void check_answer_files(const fs::path& folder, int in_fd, std::FILE* err) {
  // The question needs someone to see it and answer it.
  const bool terminal = ::isatty(in_fd) != 0 && ::isatty(::fileno(err)) != 0;
  for (const test_two::Pair& pair : test_two::kPairs) {
    const std::string name = "T" + std::string(pair.code);
    const testtwo::answer_file::Finding found =
        testtwo::answer_file::inspect(folder / name, pair.question_count(), true);
    // A missing file was copied just now; one still missing is the
    // programs' to report.
    if (!found.damaged() || found.fault == testtwo::answer_file::Fault::kMissing) continue;
    const std::string what = name + " is damaged (" + found.describe() + ")";
    if (!terminal) {
      std::fprintf(err,
                   "trevanic: %s; not asking what to do, as there is no terminal to answer on; starting as it is\n",
                   what.c_str());
      continue;
    }
    const std::string stamp = now_stamp();
    std::fprintf(err, "%s. Keep it as %s and start with a fresh empty one? [y/N] ", what.c_str(),
                 kept_name(name, stamp).c_str());
    std::fflush(err);
    if (!yes(read_answer(in_fd))) continue;
    std::string kept, error;
    if (set_aside(folder, name, pair.question_count(), stamp, kept, error))
      std::fprintf(err, "trevanic: %s is kept as %s; %s is now a fresh one\n", name.c_str(), kept.c_str(),
                   name.c_str());
    else
      std::fprintf(err, "trevanic: cannot set %s aside: %s; starting as it is\n", name.c_str(), error.c_str());
  }
}

}  // namespace answer_check
