/*
 * Checks a name and stores it as one line of text. write_name does not call name_problem itself,
 * so a caller has to check first, or a line break inside the name would reach the file.
 */
#include "launcher/name_file.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/files.h"
#include "runtime/write_all.h"

namespace launcher {

std::string name_problem(std::string_view name) {
  if (name.find_first_not_of(' ') == std::string_view::npos) return "--name needs a name";
  if (name.size() > kLongestName) return "--name takes at most " + std::to_string(kLongestName) + " bytes";
  // The cast matters where plain char is signed: UTF-8 bytes from 0x80 up would be negative there
  // and count as control characters.
  if (std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
      }))
    return "--name takes one line of text, without control characters";
  return {};
}

bool write_name(const std::filesystem::path& folder, std::string_view name, std::string& error) {
  const std::filesystem::path to = folder / "NAME";
  std::filesystem::path temp;
  const int fd = rt::make_temp_beside(to, temp);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = rt::write_all(fd, std::string(name) + "\n") && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // errno is taken before close can change it, so the first failure is the one reported.
  int err = ok ? 0 : errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    error = std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace launcher
