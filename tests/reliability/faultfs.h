// Faults in the file operations of this process, for the files of one
// folder: faultfs.c stands in for the C library's open, mkostemp, write,
// lseek, ftruncate, fsync, close, rename and unlink, and gives the streams
// that fdopen makes of those files a read that counts too. While armed,
// every such operation on the folder (or on the folder itself) is counted,
// and the nth one fails with the given errno without doing anything (a
// close still closes, as the kernel does). Everything else passes through.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void faultfs_arm(const char* folder, long nth, int err);
void faultfs_disarm(void);
// Operations counted since the arming.
long faultfs_count(void);
// 1 when the nth operation came; its name ("read", "rename", ...) and the
// file's name within the folder ("" for the folder itself).
int faultfs_hit(const char** op, const char** file);
// While armed, from faultfs_full() until faultfs_room() (or the disarm):
// every write to the folder's files fails with ENOSPC, as on a full disk.
void faultfs_full(void);
void faultfs_room(void);

#ifdef __cplusplus
}
#endif
