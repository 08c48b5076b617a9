// One chain of programs per working folder. The first program of a chain
// (or the launcher before it) takes an exclusive lock on a file in the
// folder; the descriptor stays open across every program start, so the
// lock lives exactly as long as the chain, and the kernel drops it when the
// last process of the chain ends, however it ends: a lock left by a killed
// chain never blocks the next start.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace rt::folder_lock {

// The lock file, beside the answer files; it holds the process id of the
// chain that runs.
inline constexpr const char* kFileName = "TREVANIC.LCK";
// The descriptor of the lock, for the next program of the chain.
inline constexpr const char* kHandedOver = "TREVANIC_LOCK_FD";

struct Taken {
  enum Kind {
    kHeld,     // this chain holds the folder
    kRunning,  // another chain does: nothing is to be touched
    kWithout,  // the folder cannot take the lock file (nothing can be saved there either)
  } kind = kWithout;
  long holder = 0;  // kRunning: the process id of the other chain, 0 when unknown
};

// Takes the lock on folder for this process and the programs it starts:
// the one handed over by the program that started this one, or a new one.
Taken take(const std::filesystem::path& folder);

// True when this process holds the lock on folder.
bool held(const std::filesystem::path& folder);

// "TREVANIC is already running in this folder (process 1234)"
std::string running_message(long holder);

// Runs f unless another chain runs in folder: under this process's lock,
// or under one taken for the moment. False when f did not run.
bool when_alone(const std::filesystem::path& folder, const std::function<void()>& f);

}  // namespace rt::folder_lock
