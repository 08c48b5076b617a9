#include "launcher/out_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/file_kind.h"
#include "runtime/write_all.h"

namespace launcher {

namespace {

namespace fs = std::filesystem;

using rt::kind_of;

// The file the name stands for: itself, or, through links that are the
// user's own, the file at their end (which need not be there yet).
bool target_of(const fs::path& named, fs::path& target, std::string& error) {
  fs::path at = named;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        target = at;
        return true;
      }
      error = std::strerror(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode)) {
        error = "it is " + kind_of(st.st_mode) + ", not a regular file";
        return false;
      }
      target = at;
      return true;
    }
    // Anyone who may write into the folder may plant a link; only the
    // user's own is taken as meant.
    if (st.st_uid != ::geteuid()) {
      error = (at == named ? std::string("it is") : "it leads to " + at.string() + ", which is") +
              " a link of another user; it is not followed";
      return false;
    }
    std::error_code ec;
    const fs::path link = fs::read_symlink(at, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  error = std::strerror(ELOOP);
  return false;
}

}  // namespace

bool write_out_file(const fs::path& path, std::string_view text, std::string& error) {
  fs::path target;
  if (!target_of(path, target, error)) {
    error = "cannot write " + path.string() + ": " + error;
    return false;
  }
  struct stat old {};
  mode_t mode;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  bool done = fd >= 0 && ::fchmod(fd, mode) == 0 && rt::write_all(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  if (fd >= 0 && ::close(fd) != 0 && done) {
    done = false;
    err = errno;
  }
  // The rename replaces the name, never writes through it: a link planted
  // since the look, or another name of the same file, is left as it was.
  if (done && ::rename(temp.c_str(), target.c_str()) != 0) {
    done = false;
    err = errno;
  }
  if (!done) {
    if (fd >= 0) ::unlink(temp.c_str());
    error = "cannot write " + path.string() + ": " + std::strerror(err);
    return false;
  }
  rt::sync_folder(folder);
  return true;
}

}  // namespace launcher
