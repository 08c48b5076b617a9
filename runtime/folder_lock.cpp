#include "folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace rt::folder_lock {

namespace {

int g_fd = -1;  // the chain's lock, for the rest of the process
dev_t g_folder_dev = 0;
ino_t g_folder_ino = 0;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool lock_now(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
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

void keep(int fd, const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    g_folder_dev = st.st_dev;
    g_folder_ino = st.st_ino;
  }
  g_fd = fd;
  // No close-on-exec: the next program of the chain holds it on.
  ::setenv(kHandedOver, std::to_string(fd).c_str(), 1);
}

// The descriptor handed over by the program before, when it is the lock
// on this folder's lock file and this process holds it.
int handed_over(const std::filesystem::path& lock) {
  const char* text = std::getenv(kHandedOver);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 1 << 20) return -1;
  struct stat held {
  }, file{};
  if (::fstat(static_cast<int>(fd), &held) != 0 || !S_ISREG(held.st_mode)) return -1;
  if (::lstat(lock.c_str(), &file) != 0 || !same_file(held, file)) return -1;
  // Locking again what this descriptor holds succeeds; another chain's
  // lock does not.
  return lock_now(static_cast<int>(fd)) ? static_cast<int>(fd) : -1;
}

}  // namespace

Taken take(const std::filesystem::path& folder) {
  if (held(folder)) return {Taken::kHeld};
  const std::filesystem::path lock = folder / kFileName;
  if (int fd = handed_over(lock); fd >= 0) {
    keep(fd, folder);
    return {Taken::kHeld};
  }
  ::unsetenv(kHandedOver);
  // Never blocks, never follows a link: whatever is in the way.
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {Taken::kWithout};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {Taken::kWithout};
  }
  if (!lock_now(fd)) {
    const int err = errno;
    Taken other{err == EWOULDBLOCK ? Taken::kRunning : Taken::kWithout, holder_of(fd)};
    ::close(fd);
    return other;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  keep(fd, folder);
  return {Taken::kHeld};
}

bool held(const std::filesystem::path& folder) {
  if (g_fd < 0) return false;
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && st.st_dev == g_folder_dev && st.st_ino == g_folder_ino;
}

std::string running_message(long holder) {
  std::string message = "TREVANIC is already running in this folder";
  if (holder > 0) message += " (process " + std::to_string(holder) + ")";
  return message;
}

bool when_alone(const std::filesystem::path& folder, const std::function<void()>& f) {
  if (held(folder)) {
    f();
    return true;
  }
  const std::filesystem::path lock = folder / kFileName;
  struct stat st {};
  // No chain has ever run here: no lock file.
  if (::lstat(lock.c_str(), &st) != 0 && errno == ENOENT) {
    f();
    return true;
  }
  int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool alone = lock_now(fd);
  if (alone) f();
  ::close(fd);  // and the lock with it
  return alone;
}

}  // namespace rt::folder_lock
