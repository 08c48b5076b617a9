#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_kind.h"
#include "folder_lock.h"
#include "own_links.h"
#include "write_all.h"

namespace rt {

namespace {

[[noreturn]] void fail(int number, std::string_view name, int err = 0) {
  throw FileFailure{Error{number, std::string(name), err}};
}

[[noreturn]] void fail_errno(std::string_view name, int err) { fail(error_number_for_errno(err), name, err); }

// Bare names only: a name that could reach outside the working folder is
// refused, whatever asked for it.
bool bare_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

// The file a save replaces or a read opens: the named one, or, when that is
// a symbolic link, the file at the end of its links (which need not exist
// yet). Only links of the user running the program are followed.
std::filesystem::path link_end(const std::filesystem::path& named, std::string_view name) {
  const own_links::Followed end = own_links::follow(named);
  if (end.kind == own_links::Followed::kForeign) fail(kForeignLink, name);
  if (end.kind == own_links::Followed::kFailed) fail_errno(name, end.err);
  return end.path;
}

// The permission bits the saved file gets: the old file's, or for a new
// file (or one that replaces a link) the usual ones under the user's umask.
mode_t save_mode(const std::filesystem::path& target, Links links) {
  struct stat st {};
  if (links == Links::kFollow ? ::stat(target.c_str(), &st) == 0
                              : ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return st.st_mode & 0777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int make_temp_beside(const std::filesystem::path& target, std::filesystem::path& temp) {
  std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd >= 0) temp = tmpl;
  return fd;
}

FileTable::FileTable(std::filesystem::path folder) : folder_(std::move(folder)) {}

FileTable::~FileTable() {
  // Reached when a program unwinds without closing: an unfinished output
  // file is dropped, never committed half-written.
  close_all(/*discard_output=*/true);
}

// A save killed before its rename leaves its temporary file behind. The
// next read of the same file (the next start's load) removes it, under the
// folder's lock only: a temporary file in a folder where another chain
// runs may be that chain's save under way.
void FileTable::remove_stale_temps(const std::string& name) {
  auto remove_in = [](const std::filesystem::path& folder, const std::string& file_name) {
    const std::string prefix = "." + file_name + ".";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::string file = entry.path().filename().string();
      if (file.size() != prefix.size() + 6 || file.compare(0, prefix.size(), prefix) != 0) continue;
      bool random_part = std::all_of(file.begin() + static_cast<long>(prefix.size()), file.end(),
                                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
      std::error_code kind_ec;
      if (random_part && entry.is_regular_file(kind_ec)) ::unlink(entry.path().c_str());
    }
  };
  folder_lock::when_alone(folder_, [&] {
    remove_in(folder_, name);
    // A save through a link leaves its temporary file beside the target.
    std::filesystem::path target;
    try {
      target = link_end(folder_ / name, name);
    } catch (const FileFailure&) {
      return;  // the open that follows says what is wrong
    }
    if (target != folder_ / name) remove_in(target.parent_path(), target.filename().string());
  });
}

void FileTable::open(int number, std::string_view name, FileMode mode, Links links) {
  if (!bare_name(name)) fail(kBadFileName, name);
  if (open_.count(number)) close(number);
  // Once per file and run: the text files are read every fifth question.
  if (mode == FileMode::kInput && cleaned_.insert(std::string(name)).second) remove_stale_temps(std::string(name));
  OpenFile f;
  f.name = std::string(name);
  f.mode = mode;
  std::filesystem::path path = folder_ / f.name;
  if (mode == FileMode::kInput) {
    // Never waits on a named pipe or a device: only a regular file is read.
    // The end of the links is opened without following one more: a link
    // put there since it was looked at is refused, not followed. A file
    // that follows no link at all is opened as it is named.
    const std::filesystem::path end = links == Links::kFollow ? link_end(path, name) : path;
    int fd = ::open(end.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) fail_errno(name, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int err = S_ISDIR(st.st_mode) ? EISDIR : 0;
      ::close(fd);
      fail(kPathFileAccess, name, err);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.fp = ::fdopen(fd, "rb");
    if (!f.fp) {
      int err = errno;
      ::close(fd);
      fail_errno(name, err);
    }
  } else {
    // The temporary file lies beside the file it replaces, so that the
    // rename is atomic: in the folder of a link's target.
    f.target = links == Links::kFollow ? link_end(path, name) : path;
    int fd = make_temp_beside(f.target, f.temp);
    if (fd < 0) fail_errno(name, errno);
    ::fchmod(fd, save_mode(f.target, links));
    f.fd = fd;
  }
  open_.emplace(number, std::move(f));
}

FileTable::OpenFile& FileTable::get(int number, FileMode mode) {
  auto it = open_.find(number);
  // A file number that is not open (or open the other way) is a bad file
  // mode for the caller: report it as an access error.
  if (it == open_.end() || it->second.mode != mode) fail(kPathFileAccess, "#" + std::to_string(number));
  return it->second;
}

// The next byte, or EOF at the end; a read error is a failure.
int FileTable::next(OpenFile& f) {
  int c = std::getc(f.fp);
  if (c == EOF && std::ferror(f.fp)) {
    int err = errno;
    std::clearerr(f.fp);
    fail_errno(f.name, err ? err : EIO);
  }
  return c;
}

int FileTable::peek(OpenFile& f) {
  int c = next(f);
  if (c != EOF) std::ungetc(c, f.fp);
  return c;
}

bool FileTable::at_end(int number) { return peek(get(number, FileMode::kInput)) == EOF; }

// The rest of the line (CR LF, LF or a lone CR ends it), or with field up
// to a comma too, without its leading and trailing blanks.
//
// A read that fails part-way keeps what it had, so that the retry after
// "Disk Not Ready" goes on from there and returns the whole line.
std::string FileTable::read_text(int number, bool field) {
  OpenFile& f = get(number, FileMode::kInput);
  if (!f.resuming && peek(f) == EOF) fail(kInputPastEnd, f.name);
  f.resuming = true;
  std::string& text = f.partial;
  if (f.after_cr) {
    int n = next(f);
    if (n != '\n' && n != EOF) std::ungetc(n, f.fp);
  } else {
    for (int c = next(f); c != EOF && c != '\n' && !(field && c == ','); c = next(f)) {
      if (c == '\r') {
        f.after_cr = true;
        int n = next(f);
        if (n != '\n' && n != EOF) std::ungetc(n, f.fp);
        break;
      }
      if (field && text.empty() && c == ' ') continue;
      if (text.size() < kMaxLine) text.push_back(static_cast<char>(c));
    }
  }
  std::string out = std::move(text);
  text.clear();
  f.resuming = false;
  f.after_cr = false;
  if (field)
    while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string FileTable::read_line(int number) { return read_text(number, false); }

std::string FileTable::read_field(int number) { return read_text(number, true); }

void FileTable::write_line(int number, std::string_view text) {
  OpenFile& f = get(number, FileMode::kOutput);
  // Held until the close, so a failure at any point leaves the old file
  // whole, and the commit can be tried again.
  f.pending.append(text);
  f.pending.append("\r\n");
}

// Writes the lines to the temporary file, flushes it to disk and renames it
// over the real one. Each step can fail and be tried again: the steps done
// are not repeated.
void FileTable::commit(OpenFile& f) {
  if (!f.synced) {
    if (::lseek(f.fd, 0, SEEK_SET) < 0 || ::ftruncate(f.fd, 0) != 0) fail_errno(f.name, errno);
    if (!write_all(f.fd, f.pending)) fail_errno(f.name, errno);
    if (::fsync(f.fd) != 0) fail_errno(f.name, errno);
    f.synced = true;
    int fd = f.fd;
    f.fd = -1;
    ::close(fd);  // after a good fsync, a failing close loses nothing
  }
  if (::rename(f.temp.c_str(), f.target.c_str()) != 0) fail_errno(f.name, errno);
  f.temp.clear();
  // Make the rename itself durable.
  sync_folder(f.target.parent_path());
}

void FileTable::drop(OpenFile& f) {
  if (f.fp) std::fclose(f.fp);
  f.fp = nullptr;
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  if (!f.temp.empty()) ::unlink(f.temp.c_str());
  f.temp.clear();
}

void FileTable::close(int number) {
  auto it = open_.find(number);
  if (it == open_.end()) return;
  // A failed commit leaves the file open, so that closing it again retries.
  if (it->second.mode == FileMode::kOutput && !it->second.discarded) commit(it->second);
  drop(it->second);
  open_.erase(it);
}

void FileTable::discard(int number) {
  auto it = open_.find(number);
  if (it == open_.end()) return;
  OpenFile& f = it->second;
  if (f.mode == FileMode::kOutput) {
    f.discarded = true;
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.temp.empty() && ::unlink(f.temp.c_str()) != 0 && errno != ENOENT) fail_errno(f.name, errno);
    f.temp.clear();
  }
  drop(f);
  open_.erase(it);
}

bool FileTable::committing(int number) const {
  for (const auto& [n, f] : open_)
    if ((number < 0 || n == number) && f.mode == FileMode::kOutput && !f.discarded) return true;
  return false;
}

void FileTable::close_all(bool discard_output) {
  while (!open_.empty()) {
    auto it = open_.begin();
    if (discard_output || it->second.mode == FileMode::kInput) {
      drop(it->second);
      open_.erase(it);
    } else {
      close(it->first);
    }
  }
}

}  // namespace rt
