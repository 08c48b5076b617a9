// The file `trevanic report -o FILE` writes, written as the programs write
// their own files in a folder others may write into: a symbolic link is
// followed only when it is the user's own, only a regular file is
// replaced, and the text goes to a new temporary file of an unpredictable
// name (made with O_EXCL) beside it, renamed into place once it is whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace launcher {

// Writes text to path; false with the reason in error ("FILE is a named
// pipe, not a regular file") when it does not. A file already there keeps
// its permission bits; a new one gets the usual ones under the umask. A
// hard link's other names keep the old content.
bool write_out_file(const std::filesystem::path& path, std::string_view text, std::string& error);

}  // namespace launcher
