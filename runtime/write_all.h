// Writing a whole buffer to a file descriptor, as write(2) may take it in
// pieces or be interrupted. Header only: the launcher and the file
// layer use it alike.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace rt {

// True once every byte is written; false with errno set when a write fails
// (EIO for a write that takes nothing).
inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace rt
