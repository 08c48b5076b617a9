// The student's name for the class report: `trevanic --name "..."` keeps it
// in the file NAME of the working folder, one line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr std::size_t kLongestName = 100;  // bytes

// Why name cannot be kept (empty, too long, a control character in it),
// or empty when it can.
std::string name_problem(std::string_view name);

// Writes name and a line end to NAME in folder through a temporary file
// renamed into place: whatever stands under the name (a link above all) is
// replaced, never written through. False, with the reason, on failure.
bool write_name(const std::filesystem::path& folder, std::string_view name, std::string& error);

}  // namespace launcher
