// One chain of programs per working folder. The first program of a chain
// (or the launcher before it) takes the folder's lock; its descriptors stay
// open across every program start, so the lock lives exactly as long as the
// chain, and the kernel drops it when the last process of the chain ends,
// however it ends: a lock left by a killed chain never blocks the next start.
//
// The lock is two flocks: one on the folder itself, one on the file
// TREVANIC.LCK in it, which holds the process id of the chain for the
// message of a second start. A name can be deleted or replaced while the
// chain runs; the folder cannot, as long as the chain's files are in it. So
// the folder's lock is the one that keeps a second chain out, and a chain
// goes by the descriptors it holds, never by the name: a lock file deleted
// under it is put back (with its process id) at its next program start, and
// one replaced by something else is left as it is, the chain going on. The
// lock on the file keeps out a chain that locks the file only (an older
// one, or a folder whose file system cannot lock a folder, where the file's
// lock is all there is).
//
// The lock file is written only when it is a regular file with no other
// name: it is opened without following a link and checked on the open
// descriptor, so a link or a hard link planted under its name never gets
// its target truncated; such a start is refused and says what is there.
//
// The chain's mark (chain_mark()) ties what one program hands to the next
// to this chain: the process id (one process runs the whole chain, each
// program replacing the one before) and which lock it holds.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace rt::folder_lock {

// The lock file, beside the answer files; it holds the process id of the
// chain that runs.
inline constexpr const char* kFileName = "TREVANIC.LCK";
// The descriptors of the lock, for the next program of the chain: the
// lock file's and the folder's.
inline constexpr const char* kHandedOver = "TREVANIC_LOCK_FD";
inline constexpr const char* kFolderHandedOver = "TREVANIC_FOLDER_LOCK_FD";

struct Taken {
  enum Kind {
    kHeld,     // this chain holds the folder
    kRunning,  // another chain does: nothing is to be touched
    kWithout,  // the folder cannot take the lock file (nothing can be saved there either)
    kRefused,  // the lock file is not one to write in (a link, a hard link, ...): nothing is touched
  } kind = kWithout;
  long holder = 0;      // kRunning: the process id of the other chain, 0 when unknown
  bool handed = false;  // kHeld: the lock came from the program before, in this process
  std::string problem;  // kRefused: what is there, e.g. "a symbolic link"
};

// Takes the lock on folder for this process and the programs it starts:
// the one handed over by the program that started this one, or a new one.
Taken take(const std::filesystem::path& folder);

// True when this process holds the lock on folder.
bool held(const std::filesystem::path& folder);

// Lets the lock go and forgets it (for tests: a process that ends drops it
// anyway).
void release();

// "TREVANIC is already running in this folder (process 1234)"
std::string running_message(long holder);
// "the lock file TREVANIC.LCK in this folder is a symbolic link; it is left
// as it is: remove it, then start again"; where names the folder.
std::string refused_message(const Taken& taken, const std::string& where = "this folder");

// This chain's mark: "1234" (the process id) when the process holds no
// lock, "1234:2049:131" (and the device and inode of what it locks) when
// it does.
std::string chain_mark();

// Runs f unless another chain runs in folder: under this process's lock,
// or under one taken for the moment. False when f did not run.
bool when_alone(const std::filesystem::path& folder, const std::function<void()>& f);

}  // namespace rt::folder_lock
