// The launcher's look at the answer files before the programs start.
//
// A damaged answer file (short, not a regular file, unreadable, or holding
// a record the modules never write) would only give an error screen at the
// main menu, and lock the student out of the whole test. The launcher
// names it and offers, in one question on the terminal, to keep it under a
// new name and put a fresh empty one in its place. "No" leaves everything
// as it is.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace answer_check {

// The name the damaged file is kept under: "T6A.damaged-20250101-093000",
// with "-2", "-3", ... after it where that name is taken.
std::string kept_name(const std::string& name, const std::string& stamp);

// Renames folder/name to a kept name and puts a fresh empty answer file of
// `questions` records in its place. On failure, error says why and as little
// as possible has changed: the fresh file is made before the damaged one is
// moved, and the damaged one is never removed.
bool set_aside(const std::filesystem::path& folder, const std::string& name, int questions, const std::string& stamp,
               std::string& kept, std::string& error);

// Checks both answer files in folder. For each damaged one: with a terminal
// on in_fd, asks on err and reads the answer from in_fd; without one, says
// on err that it does not ask. Never fails the start: whatever it cannot
// do is said, and the programs start all the same.
void check_answer_files(const std::filesystem::path& folder, int in_fd = 0, std::FILE* err = stderr);

}  // namespace answer_check
