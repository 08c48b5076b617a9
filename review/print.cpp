/*
 * Saves the 25 screen rows as UTF-8 text in the working folder, under a name made from the local
 * time. print_file_name looks for an unused name, and write_new creates the file only if that name
 * is still free. errno carries the outcome back to print_screen: EEXIST makes it look for a new
 * name, another error ends the tries.
 */
#include "review/print.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "review/walk.h"
#include "runtime/cp437.h"
#include "runtime/write_all.h"

namespace review {

namespace {

// Writes text to a new file; false with errno set when it cannot.
bool write_new(const std::filesystem::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (!rt::write_all(fd, text)) {
    // close and unlink may change errno, and print_screen needs the error of the write itself.
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
    return false;
  }
  return ::close(fd) == 0;
}

}  // namespace

std::string screen_as_text(const rt::Screen& screen) {
  std::string out;
  for (int r = 1; r <= 25; ++r) {
    std::string row = screen.row_text(r);
    std::string line;
    for (char c : row) line += rt::cp437::utf8(rt::cp437::to_unicode(static_cast<std::uint8_t>(c)));
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so an empty line remains.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

std::string print_file_name(const std::filesystem::path& folder, std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "SCREEN-%Y-%m-%d-%H%M", &local);
  std::string name = std::string(stamp) + ".TXT";
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as a taken name.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(folder / name, ec)); ++n)
    name = std::string(stamp) + "-" + std::to_string(n) + ".TXT";
  return name;
}

void print_screen(rt::System& sys, std::time_t when) {
  // Taken before the message overwrites row 25.
  const std::string text = screen_as_text(sys.screen());
  std::string message;
  bool saved = false;
  for (int tries = 0; tries < 5 && !saved; ++tries) {
    const std::string name = print_file_name(sys.folder(), when);
    saved = write_new(sys.folder() / name, text);
    if (saved)
      message = "[Ctrl-P] Screen saved to " + name + " in the working folder";
    else if (errno != EEXIST)
      message = std::string("[Ctrl-P] Could not save the screen: ") + std::strerror(errno);
    if (!saved && errno != EEXIST) break;
  }
  sys.locate(25, 1);
  sys.color(rt::kLightCyan, rt::kBlack);
  sys.print(std::string(79, ' '));
  sys.locate(25, 4);
  // 76 characters from column 4 end at column 79, inside the blanks just printed.
  sys.print(message.substr(0, 76));
  sys.color(rt::kBrown, rt::kBlack);
  if (!saved) error_tone(sys);
}

}  // namespace review
