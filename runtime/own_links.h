// Symbolic links among the files of a working folder are followed only when
// the user running the program owns them. A class shares folders that
// others can write, and a link planted there by someone else would lead a
// save or a read to a file of that person's choosing; the rule is the one
// Linux's protected symlinks apply in sticky folders, here in every folder.
// Plain system calls only, for the file layer and the launcher alike.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace rt::own_links {

struct Followed {
  enum Kind {
    kEnd,      // path: the file at the end of the links (need not exist)
    kForeign,  // path: a link owned by another user, not followed
    kFailed,   // err: a link could not be read, or they never end
  };
  Kind kind = kEnd;
  std::filesystem::path path;
  int err = 0;
};

// Follows named through its links, each owned by the user running the
// program. A link is looked at and read through one descriptor of its own,
// so one swapped for another between the two is never followed; what is no
// link at the look is opened or replaced by the caller without following
// one, so a link put there since is refused or replaced, never followed.
inline Followed follow(const std::filesystem::path& named) {
  const uid_t me = ::geteuid();
  std::filesystem::path at = named;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      // Not there: the file a save makes.
      if (errno == ENOENT) return {Followed::kEnd, at, 0};
      return {Followed::kFailed, at, errno};
    }
    if (!S_ISLNK(st.st_mode)) return {Followed::kEnd, at, 0};
    const int fd = ::open(at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return {Followed::kEnd, at, 0};
      return {Followed::kFailed, at, errno};
    }
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      return {Followed::kFailed, at, err};
    }
    if (!S_ISLNK(st.st_mode)) {
      ::close(fd);
      return {Followed::kEnd, at, 0};
    }
    if (st.st_uid != me) {
      ::close(fd);
      return {Followed::kForeign, at, 0};
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
    const int err = errno;
    ::close(fd);
    if (n < 0) return {Followed::kFailed, at, err};
    if (static_cast<std::size_t>(n) >= target.size()) return {Followed::kFailed, at, ENAMETOOLONG};
    target.resize(static_cast<std::size_t>(n));
    const std::filesystem::path link(target);
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  return {Followed::kFailed, at, ELOOP};
}

}  // namespace rt::own_links
