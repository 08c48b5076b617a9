// `trevanic report`: the score report of a working folder, of its history
// of attempts, or of a class of folders.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace launcher {

// args: what follows "report" on the command line. folder: a --dir given
// before it, else empty; default_folder gives the user's folder then (or
// empty, with the reason in its argument).
int report_command(int argc, char** argv, std::filesystem::path folder,
                   const std::function<std::filesystem::path(std::string&)>& default_folder);

}  // namespace launcher
