/*
 * Puts failures into the classic error numbers and words. error_number_for_errno reduces a system
 * error to one of those numbers, error_meaning finds its text in a table, and describe joins
 * number, text and file name into one line.
 */
#include "errors.h"

#include <cerrno>

namespace rt {

namespace {
struct Meaning {
  int number;
  std::string_view text;
};
// A number without a row here reads "unknown error".
constexpr Meaning kMeanings[] = {
    {kFileNotFound, "file not found"},
    {kDiskFull, "disk full"},
    {kInputPastEnd, "input past end of file"},
    {kBadFileName, "bad file name"},
    {kPermissionDenied, "permission denied"},
    {kDiskNotReady, "disk not ready"},
    {kPathFileAccess, "path/file access error"},
    {kPathNotFound, "path not found"},
    {kForeignLink, "link owned by another user"},
};
}  // namespace

std::string_view error_meaning(int number) {
  for (const auto& m : kMeanings)
    if (m.number == number) return m.text;
  return "unknown error";
}

int error_number_for_errno(int err) {
  switch (err) {
    // A missing parent folder also gives ENOENT, so it is reported as 53, not 76.
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
      return kBadFileName;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
    case ESTALE:
    case EAGAIN:
    case EBUSY:
      return kDiskNotReady;
    default:
      // EISDIR and ELOOP end here, the latter when an open with O_NOFOLLOW meets a link.
      return kPathFileAccess;
  }
}

std::string Error::describe() const {
  std::string out = "error " + std::to_string(number) + " (" + std::string(error_meaning(number)) + ")";
  // Without a file name the line ends after the closing bracket.
  if (!file.empty()) out += ": " + file;
  return out;
}

}  // namespace rt
