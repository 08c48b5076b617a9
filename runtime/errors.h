// Run-time errors, carried as values with the classic error numbers, and
// the control-flow signals by which a program ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rt {

enum ErrorNumber : int {
  kFileNotFound = 53,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kPathFileAccess = 75,
  kPathNotFound = 76,
  // A symbolic link that another user owns: never followed (own_links.h).
  kForeignLink = 77,
};

// One line of meaning per error number ("file not found").
std::string_view error_meaning(int number);

// The error number for a failed system call. EIO, ENXIO, ENODEV, ENOMEDIUM,
// ETIMEDOUT, ESTALE, EAGAIN and EBUSY are "disk not ready" (71): the device
// or medium did not answer, and trying again may succeed.
int error_number_for_errno(int err);

struct Error {
  int number = 0;
  std::string file;   // the file or program the failed operation named
  int sys_errno = 0;  // 0 when the error did not come from a system call
  // "error 53 (file not found): T6A"
  std::string describe() const;
};

enum class TrapAction { kRetry, kEnd };

class System;
// The error trap: called with the error of a failing file operation or
// program start. kRetry tries the failed operation again; kEnd ends the
// program (status 1). A trap may also end the program itself.
using ErrorTrap = std::function<TrapAction(System&, const Error&)>;

// Thrown to unwind a program when it starts another one. Only the headless
// backend lets it escape the System; the terminal backend replaces the
// process instead.
struct ProgramStart {
  std::string program;
};
// Thrown to unwind a program when it ends.
struct ProgramEnd {
  int status = 0;
};
// An error with no trap installed: the platform's own report ends the
// program.
struct FatalError {
  Error error;
};

}  // namespace rt
