// trevanic: prepares the user's working folder and starts GREET6 in it.
//
// The programs keep their answers in the current folder and read the
// test's text files from there, so each user gets a folder of their own
// with the bundled files in it. Files already there are kept: above all
// the answer files, which hold the user's answers.
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answer_check.h"
#include "launcher/name_file.h"
#include "launcher/report.h"
#include "runtime/files.h"
#include "runtime/folder_lock.h"
#include "runtime/handover.h"
#include "runtime/write_all.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage =
    "Usage: trevanic [--dir DIR] [--sound=auto|pcm|bell|off] [--time=1.5|2]\n"
    "                [--name NAME]\n"
    "       trevanic [--dir DIR] report [OPTION]... [DIR]...\n"
    "Starts the Test Two practice test for the SAT.\n"
    "\n"
    "Your answers and the test's files are kept in a folder of your own:\n"
    "$XDG_DATA_HOME/trevanic, or ~/.local/share/trevanic when XDG_DATA_HOME\n"
    "is not set. The first start copies the test's files there, with the\n"
    "answer files T6A and T6B empty; later starts keep what is there.\n"
    "\n"
    "  --dir DIR   keep them in DIR instead\n"
    "  --sound=auto|pcm|bell|off\n"
    "              tones through the sound card, the terminal bell, or none\n"
    "              (sets TREVANIC_SOUND; default auto: the sound card when a\n"
    "              device opens, else the bell)\n"
    "  --name NAME your name for the teacher's class report (the file NAME)\n"
    "  --time=1.5|2 extended time: 45 (60) minutes a section, times alike\n"
    "  --help      show this text and end\n"
    "  --version   show the version and end\n"
    "  report ...  the score report, the history of attempts, a class view\n"
    "              (trevanic report --help tells more)\n"
    "In the score analysis Ctrl-P saves the screen to a file in the folder.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "trevanic: %s\n", message.c_str());
  return 1;
}

std::string reason(const std::error_code& ec) { return ec.message(); }

fs::path default_folder(std::string& error) {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "trevanic";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  if (!home || !*home) {
    error = "cannot tell where your home folder is; name a folder with --dir DIR";
    return {};
  }
  return fs::path(home) / ".local" / "share" / "trevanic";
}

// True when a file can be made in the folder (a test with a real file:
// a read-only file system or a full quota shows only then).
bool writable(const fs::path& folder, std::string& error) {
  std::string probe = (folder / ".trevanic-XXXXXX").string();
  int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Copies from to a new file to, through a temporary file under a name no
// one can foresee, made as a save makes its own: nothing planted in the
// folder under the name (a link above all) is ever written through, and a
// copy cut short never leaves a half file that a later start would keep.
// An existing `to` is never replaced.
bool copy_new(const fs::path& from, const fs::path& to, std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = std::strerror(errno);
    return false;
  }
  fs::path temp;
  const int out = rt::make_temp_beside(to, temp);
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return false;
  }
  bool copied = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    if (!rt::write_all(out, std::string_view(buf, static_cast<std::size_t>(n)))) {
      copied = false;
      break;
    }
  }
  copied = copied && ::fchmod(out, 0644) == 0 && ::fsync(out) == 0;
  int err = copied ? 0 : errno;
  ::close(in);
  if (::close(out) != 0 && err == 0) err = errno;
  if (err == 0) {
    // Into place only where the name is free: no answer file is ever
    // overwritten, even by a second launcher starting at the same moment.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    err = errno;
    // A file system that cannot rename so: a link fails where the name
    // exists just the same.
    if (err == EINVAL || err == ENOSYS) err = ::link(temp.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (err == EEXIST) err = 0;
  }
  ::unlink(temp.c_str());
  if (err != 0) error = std::strerror(err);
  return err == 0;
}

// One chain of programs per folder: the lock taken here is handed on to
// GREET6 and the programs after it. Another chain in the folder, or a lock
// file that is not one to write in: nothing is touched.
bool lock_folder(const fs::path& folder, std::string& error) {
  rt::folder_lock::Taken lock = rt::folder_lock::take(folder);
  if (lock.kind == rt::folder_lock::Taken::kRunning)
    error = rt::folder_lock::running_message(lock.holder) + ": " + folder.string();
  else if (lock.kind == rt::folder_lock::Taken::kRefused)
    error = rt::folder_lock::refused_message(lock, folder.string());
  else
    return true;
  return false;
}

// Where the seven programs lie: in their own folder when installed, off
// the PATH, and beside the launcher in the build tree.
// The installed folder is looked at first, so that programs left in bin/
// by an older install are never the ones started.
fs::path program_folder(const fs::path& self) {
  fs::path installed = (self / TREVANIC_PROGRAMS_FROM_BIN).lexically_normal();
  std::error_code ec;
  if (fs::is_regular_file(installed / "GREET6", ec)) return installed;
  return self;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  std::optional<std::string> student_name;
  double time_factor = 1.0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // The report reads the working folder and starts no program.
    if (arg == "report") return launcher::report_command(argc - i - 1, argv + i + 1, folder, default_folder);
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("trevanic %s\n", TREVANIC_VERSION);
      return 0;
    }
    if (arg == "--dir" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg.starts_with("--dir=")) {
      folder = std::string(arg.substr(6));
    } else if ((arg == "--name" && i + 1 < argc) || arg.starts_with("--name=")) {
      student_name = arg == "--name" ? std::string(argv[++i]) : std::string(arg.substr(7));
      if (const std::string problem = launcher::name_problem(*student_name); !problem.empty()) {
        std::fprintf(stderr, "trevanic: %s\n%s", problem.c_str(), kUsage.data());
        return 2;
      }
      continue;
    } else if (arg.starts_with("--sound=")) {
      std::string_view sound = arg.substr(8);
      if (sound != "auto" && sound != "pcm" && sound != "bell" && sound != "off") {
        std::fprintf(stderr, "trevanic: --sound takes auto, pcm, bell or off\n%s", kUsage.data());
        return 2;
      }
      ::setenv("TREVANIC_SOUND", std::string(sound).c_str(), 1);
      continue;
    } else if (arg.starts_with("--time=") || (arg == "--time" && i + 1 < argc)) {
      const std::string value = arg == "--time" ? argv[++i] : std::string(arg.substr(7));
      const std::optional<double> factor = rt::handover::time_factor_of(value);
      if (!factor) {
        std::fprintf(stderr, "trevanic: --time takes 1.5 or 2 (45 or 60 minutes a section) or 1, not \"%s\"\n",
                     value.c_str());
        return 2;
      }
      time_factor = *factor;
      continue;
    } else {
      std::fprintf(stderr, "trevanic: %s %s\n%s",
                   arg == "--dir"    ? "missing folder after"
                   : arg == "--time" ? "missing factor after"
                                     : "unknown option",
                   argv[i], kUsage.data());
      return 2;
    }
    if (folder.empty()) return fail("--dir needs a folder");
  }

  std::error_code ec;
  const fs::path self = rt::handover::program_folder(ec);
  if (ec) return fail("cannot find where trevanic is installed: " + reason(ec));
  const fs::path programs = program_folder(self);
  fs::path data = (self / TREVANIC_DATA_FROM_BIN).lexically_normal();
  if (!fs::is_regular_file(data / "T6A") || !fs::is_regular_file(data / "T6B"))
    return fail("the test's files are missing; looked for them in " + data.string());

  std::string error;
  if (folder.empty()) {
    folder = default_folder(error);
    if (folder.empty()) return fail(error);
  }
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    return fail("cannot make the folder " + folder.string() + ": " +
                (ec ? reason(ec) : std::string("a file of that name is in the way")));
  }
  if (!lock_folder(folder, error)) return fail(error);
  if (!writable(folder, error)) return fail("cannot write in the folder " + folder.string() + ": " + error);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(data, ec))
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
  if (ec) return fail("cannot read the test's files in " + data.string() + ": " + reason(ec));
  std::sort(files.begin(), files.end());
  for (const fs::path& from : files) {
    fs::path to = folder / from.filename();
    if (fs::exists(fs::symlink_status(to))) continue;
    if (!copy_new(from, to, error))
      return fail("cannot copy " + from.filename().string() + " to " + folder.string() + ": " + error);
  }

  if (student_name && !launcher::write_name(folder, *student_name, error))
    return fail("cannot write the name to " + (folder / "NAME").string() + ": " + error);

  answer_check::check_answer_files(folder);

  if (::chdir(folder.c_str()) != 0)
    return fail("cannot enter the folder " + folder.string() + ": " + std::strerror(errno));
  // The first program takes the screen from the shell, whatever a program
  // that started us may have said.
  rt::handover::start_afresh();
  // Extended time goes down the chain with the chain's mark, believed as
  // the rest of a hand-over is.
  if (time_factor != 1.0) {
    rt::handover::hand_over_time_factor(time_factor);
    ::setenv(rt::handover::kChain, rt::folder_lock::chain_mark().c_str(), 1);
  }
  fs::path greet = programs / "GREET6";
  char name[] = "GREET6";
  char* args[] = {name, nullptr};
  ::execv(greet.c_str(), args);
  return fail("cannot start " + greet.string() + ": " + std::strerror(errno));
}
