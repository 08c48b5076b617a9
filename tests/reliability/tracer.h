// strace attached to a running program, to make one system call of it fail
// (or kill the program there) without any change to the program.
//
// Attaching at the moment the program waits for the key that starts a
// save makes the count simple: the first call of the traced set after the
// key is the save's own (the program writes nothing else until the save is
// done). The log, with file descriptors decoded (-y), tells which call was
// hit, so a test can check that the fault landed where it meant.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/testutil.h"

namespace reliability {

class Tracer {
 public:
  // syscalls: a strace syscall set ("write,pwrite64"); action: what to
  // inject ("error=ENOSPC", "signal=SIGKILL"); when: strace's when= (the
  // first call only unless told otherwise).
  Tracer(pid_t target, const std::filesystem::path& work, const std::string& syscalls, const std::string& action,
         const std::string& when = "1")
      : log_(work / "strace.log"), err_(work / "strace.err") {
    std::vector<std::string> args = {
        "strace", "-p", std::to_string(target), "-o", log_.string(),
        "-y",     "-e", "trace=" + syscalls,    "-e", "inject=" + syscalls + ":" + action + ":when=" + when};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, 2);
        ::dup2(fd, 1);
      }
      int null = ::open("/dev/null", O_RDONLY);
      if (null >= 0) ::dup2(null, 0);
      ::execvp("strace", argv.data());
      ::_exit(127);
    }
  }
  ~Tracer() { stop(); }
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;

  // True once strace holds the program (its report says so).
  bool wait_attached(std::chrono::milliseconds deadline = std::chrono::milliseconds(5000)) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      if (testutil::read_file(err_).find("attached") != std::string::npos) return true;
      if (exited()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Detaches (strace ends on SIGINT, leaving the program running) and
  // waits for strace to end.
  void stop() {
    if (pid_ <= 0) return;
    if (!exited()) {
      ::kill(pid_, SIGINT);
      int st = 0;
      ::waitpid(pid_, &st, 0);
    }
    pid_ = -1;
  }

  // The traced calls, one a line (strace's own notes about signals and
  // the end of the process left out).
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::istringstream in(testutil::read_file(log_));
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line.starts_with("---") || line.starts_with("+++")) continue;
      out.push_back(line);
    }
    return out;
  }
  std::string report() const { return testutil::read_file(err_) + testutil::read_file(log_); }

 private:
  bool exited() {
    if (pid_ <= 0) return true;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return false;
  }

  std::filesystem::path log_, err_;
  pid_t pid_ = -1;
};

}  // namespace reliability
