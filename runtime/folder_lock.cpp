#include "folder_lock.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "files.h"
#include "write_all.h"

namespace rt::folder_lock {

namespace {

int g_fd = -1;      // the lock file, for the rest of the process
int g_dir_fd = -1;  // the folder, locked; -1 where its file system cannot lock one
bool g_handed = false;
dev_t g_folder_dev = 0;
ino_t g_folder_ino = 0;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool lock_now(int fd, int how = LOCK_EX) {
  for (;;) {
    if (::flock(fd, how | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// The one kind of file the lock file may be: a regular file with no other
// name, so that writing in it writes in nothing else.
bool fit(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

std::string what_is(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISREG(st.st_mode))
    return "a hard link (the file has " + std::to_string(static_cast<unsigned long>(st.st_nlink)) + " names)";
  return "not a regular file";
}

Taken refused(const struct stat& st) {
  Taken t;
  t.kind = Taken::kRefused;
  t.problem = what_is(st);
  return t;
}

long holder_of(int fd) {
  char buf[32];
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  buf[n] = '\0';
  char* end = nullptr;
  long pid = std::strtol(buf, &end, 10);
  return end != buf && pid > 0 ? pid : 0;
}

// The process id in the lock file, when the file is the one a running
// chain holds: a file put under the name by anyone else names no one.
long holder_at(const std::filesystem::path& lock) {
  const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  long holder = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !lock_now(fd, LOCK_SH)) holder = holder_of(fd);
  ::close(fd);  // and a shared lock taken with it
  return holder;
}

void write_pid(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return;
  [[maybe_unused]] const bool written = write_all(fd, pid);
}

// A lock of this process on another folder (a test's earlier one) goes;
// what was handed over stays to be looked at.
void let_go() {
  if (g_fd >= 0) ::close(g_fd);
  if (g_dir_fd >= 0) ::close(g_dir_fd);
  g_fd = g_dir_fd = -1;
  g_handed = false;
  g_folder_dev = 0;
  g_folder_ino = 0;
}

void stays_open_across_exec(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
}

void hand_on() {
  ::setenv(kHandedOver, std::to_string(g_fd).c_str(), 1);
  if (g_dir_fd >= 0)
    ::setenv(kFolderHandedOver, std::to_string(g_dir_fd).c_str(), 1);
  else
    ::unsetenv(kFolderHandedOver);
}

void keep(int fd, int dir, const std::filesystem::path& folder, bool handed) {
  struct stat st {};
  if ((dir >= 0 ? ::fstat(dir, &st) : ::stat(folder.c_str(), &st)) == 0) {
    g_folder_dev = st.st_dev;
    g_folder_ino = st.st_ino;
  }
  g_fd = fd;
  g_dir_fd = dir;
  g_handed = handed;
  // No close-on-exec: the next program of the chain holds them on.
  stays_open_across_exec(fd);
  stays_open_across_exec(dir);
  hand_on();
}

// The folder itself, to lock; -1 where it cannot be opened (then only the
// file's lock is taken).
int open_folder(const std::filesystem::path& folder) {
  return ::openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A descriptor number handed over in name, or -1.
int descriptor(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 1 << 20) return -1;
  return static_cast<int>(fd);
}

// The lock file deleted while the chain ran: a new one in its place, with
// the chain's process id, made under a name no one can foresee and moved
// in only while the name is free. Whatever else was put there stays.
void put_back(const std::filesystem::path& lock) {
  std::filesystem::path temp;
  const int fd = make_temp_beside(lock, temp);
  if (fd < 0) return;
  ::fchmod(fd, 0644);
  write_pid(fd);
  bool in_place = lock_now(fd) && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, lock.c_str(), RENAME_NOREPLACE) == 0;
  if (!in_place && (errno == EINVAL || errno == ENOSYS)) {
    in_place = ::link(temp.c_str(), lock.c_str()) == 0;
    ::unlink(temp.c_str());
  } else if (!in_place) {
    ::unlink(temp.c_str());
  }
  if (!in_place) {
    ::close(fd);
    return;
  }
  ::close(g_fd);
  g_fd = fd;
  stays_open_across_exec(fd);
  hand_on();
}

// The lock handed over by the program before, when this process holds it
// and it is this folder's: the folder's descriptor is this folder, and the
// file's is the lock file or its name is gone (the folder's lock keeps the
// chain's place meanwhile). The descriptors count, not the name: a lock
// file deleted or replaced under a chain neither ends it nor lets another
// in.
bool handed_over(const std::filesystem::path& folder, const std::filesystem::path& lock) {
  const int fd = descriptor(kHandedOver);
  const int dir = descriptor(kFolderHandedOver);
  struct stat held {
  }, named{};
  if (fd < 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) return false;
  const int looked = ::lstat(lock.c_str(), &named);
  const bool name_is_it = looked == 0 && same_file(held, named);
  const bool name_gone = looked != 0 && errno == ENOENT;
  if (dir >= 0) {
    struct stat d {
    }, here{};
    if (::fstat(dir, &d) != 0 || !S_ISDIR(d.st_mode) || ::stat(folder.c_str(), &here) != 0 || !same_file(d, here))
      return false;
  } else if (!name_is_it && !name_gone) {
    return false;  // nothing but the name tells which folder the file is in
  }
  // Locking again what these descriptors hold succeeds; another chain's
  // lock does not.
  if ((dir >= 0 && !lock_now(dir)) || !lock_now(fd)) return false;
  keep(fd, dir, folder, true);
  if (name_gone) put_back(lock);
  return true;
}

}  // namespace

Taken take(const std::filesystem::path& folder) {
  if (held(folder)) return {Taken::kHeld, 0, g_handed, {}};
  const std::filesystem::path lock = folder / kFileName;
  let_go();
  if (handed_over(folder, lock)) return {Taken::kHeld, 0, true, {}};
  ::unsetenv(kHandedOver);
  ::unsetenv(kFolderHandedOver);

  // The folder first: a chain holds it whatever has become of its file.
  int dir = open_folder(folder);
  if (dir >= 0 && !lock_now(dir)) {
    const int err = errno;
    ::close(dir);
    dir = -1;
    if (err == EWOULDBLOCK) return {Taken::kRunning, holder_at(lock), false, {}};
    // A file system that cannot lock a folder: the file's lock alone.
  }
  auto without_it = [&dir](Taken taken) {
    if (dir >= 0) ::close(dir);
    return taken;
  };

  // Never blocks, never follows a link, never writes in a file with
  // another name: whatever is in the way stays as it is.
  struct stat st {};
  if (::lstat(lock.c_str(), &st) == 0 && !fit(st)) return without_it(refused(st));
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Put there since the look above.
    if (::lstat(lock.c_str(), &st) == 0 && !fit(st)) return without_it(refused(st));
    return without_it({Taken::kWithout, 0, false, {}});
  }
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return without_it({Taken::kWithout, 0, false, {}});
  }
  if (!fit(st)) {
    ::close(fd);
    return without_it(refused(st));
  }
  if (!lock_now(fd)) {
    const int err = errno;
    Taken other{err == EWOULDBLOCK ? Taken::kRunning : Taken::kWithout, holder_of(fd), false, {}};
    ::close(fd);
    return without_it(other);
  }
  write_pid(fd);
  keep(fd, dir, folder, false);
  return {Taken::kHeld, 0, false, {}};
}

bool held(const std::filesystem::path& folder) {
  if (g_fd < 0) return false;
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && st.st_dev == g_folder_dev && st.st_ino == g_folder_ino;
}

void release() {
  let_go();
  ::unsetenv(kHandedOver);
  ::unsetenv(kFolderHandedOver);
}

std::string running_message(long holder) {
  std::string message = "TREVANIC is already running in this folder";
  if (holder > 0) message += " (process " + std::to_string(holder) + ")";
  return message;
}

std::string refused_message(const Taken& taken, const std::string& where) {
  return std::string("the lock file ") + kFileName + " in " + where + " is " + taken.problem +
         "; it is left as it is: remove it, then start again";
}

std::string chain_mark() {
  std::string mark = std::to_string(::getpid());
  if (g_fd >= 0)
    mark += ":" + std::to_string(static_cast<unsigned long long>(g_folder_dev)) + ":" +
            std::to_string(static_cast<unsigned long long>(g_folder_ino));
  return mark;
}

bool when_alone(const std::filesystem::path& folder, const std::function<void()>& f) {
  if (held(folder)) {
    f();
    return true;
  }
  // Another chain holds the folder, whatever has become of its file.
  int dir = open_folder(folder);
  if (dir >= 0 && !lock_now(dir)) {
    const int err = errno;
    ::close(dir);
    if (err == EWOULDBLOCK) return false;
    dir = -1;
  }
  const std::filesystem::path lock = folder / kFileName;
  struct stat st {};
  bool alone = false;
  // No chain has ever run here: no lock file.
  if (::lstat(lock.c_str(), &st) != 0 && errno == ENOENT) {
    f();
    alone = true;
  } else if (int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
    alone = lock_now(fd);
    if (alone) f();
    ::close(fd);  // and the lock with it
  }
  if (dir >= 0) ::close(dir);
  return alone;
}

}  // namespace rt::folder_lock
