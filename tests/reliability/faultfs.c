// Stand-ins for the C library's file calls; see faultfs.h. Written in C so
// that the definitions match the library's declarations exactly.
#define _GNU_SOURCE
#include "faultfs.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

// Descriptors at or above this are never noted, so operations on them pass through uncounted.
#define MAX_FDS 1024

static char folder[4096];
static size_t folder_len;
static int armed;
static long nth;
static long count;
static int error_number;
static int hit;
static int disk_full;
static char hit_op[32];
static char hit_file[256];
static char* names[MAX_FDS];  // the folder's open files, by descriptor

// The library's own function of that name, looked up once.
#define REAL(name, ret, args)                   \
  static ret(*real_##name) args;                \
  if (!real_##name) {                           \
    void* found = dlsym(RTLD_NEXT, #name);      \
    memcpy(&real_##name, &found, sizeof found); \
  }

void faultfs_arm(const char* path, long n, int err) {
  snprintf(folder, sizeof folder, "%s", path);
  // Trailing slashes go, since inside() expects the slash right after the prefix: "/tmp/a//" is
  // cut from length 8 to 6.
  folder_len = strlen(folder);
  while (folder_len > 1 && folder[folder_len - 1] == '/') folder[--folder_len] = '\0';
  nth = n;
  error_number = err;
  count = 0;
  hit = 0;
  hit_op[0] = hit_file[0] = '\0';
  disk_full = 0;
  armed = 1;
}

// The count and the hit record stay readable until the next arming resets them.
void faultfs_disarm(void) {
  armed = 0;
  disk_full = 0;
}

void faultfs_full(void) { disk_full = 1; }

void faultfs_room(void) { disk_full = 0; }

long faultfs_count(void) { return count; }

// The strings belong to this module and change with later faults or armings, so a caller that
// keeps them copies them.
int faultfs_hit(const char** op, const char** file) {
  if (op) *op = hit_op;
  if (file) *file = hit_file;
  return hit;
}

// The name within the folder, or NULL for a path outside it.
static const char* inside(const char* path) {
  // The match is on the text of the path alone. With folder "/tmp/a", "/tmp/a/x" gives "x",
  // "/tmp/a" gives "", and "/tmp/ab/x" gives NULL because 'b' follows the prefix. The result
  // points into path.
  if (!armed || !path || strncmp(path, folder, folder_len) != 0) return NULL;
  if (path[folder_len] == '\0') return "";
  if (path[folder_len] != '/') return NULL;
  return path + folder_len + 1;
}

// The names outlive a disarm, but are looked up only while armed. A descriptor opened while
// disarmed has no name here, so its operations do not count after a later arming.
static const char* fd_name(int fd) { return armed && fd >= 0 && fd < MAX_FDS ? names[fd] : NULL; }

static void note_fd(int fd, const char* name) {
  if (fd < 0 || fd >= MAX_FDS) return;
  free(names[fd]);
  names[fd] = name ? strdup(name) : NULL;
}

// Counts one operation; 1 when it is the one to fail (errno is set).
static int fails(const char* op, const char* name) {
  // Only equality fails: with nth 3, operations 1 and 2 pass, the third fails, and the fourth
  // passes again, so a retry can succeed. An nth of 0 just counts.
  if (++count != nth) return 0;
  hit = 1;
  snprintf(hit_op, sizeof hit_op, "%s", op);
  snprintf(hit_file, sizeof hit_file, "%s", name);
  errno = error_number;
  return 1;
}

int open(const char* path, int flags, ...) {
  REAL(open, int, (const char*, int, ...));
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  const char* name = inside(path);
  if (name && fails("open", name)) return -1;
  int fd = real_open(path, flags, mode);
  if (name && fd >= 0) note_fd(fd, name);
  return fd;
}

int mkostemp(char* tmpl, int flags) {
  REAL(mkostemp, int, (char*, int));
  const char* name = inside(tmpl);
  if (name && fails("mkostemp", name)) return -1;
  int fd = real_mkostemp(tmpl, flags);
  // The library has filled in the template by now, so the real file name is noted; a failed call
  // reports the template's name instead.
  if (name && fd >= 0) note_fd(fd, inside(tmpl));
  return fd;
}

ssize_t write(int fd, const void* buf, size_t n) {
  REAL(write, ssize_t, (int, const void*, size_t));
  const char* name = fd_name(fd);
  if (name && fails("write", name)) return -1;
  // Checked after fails(), so a write refused by the full disk still counts as an operation but is
  // not recorded as the hit.
  if (name && disk_full) {
    errno = ENOSPC;
    return -1;
  }
  return real_write(fd, buf, n);
}

off_t lseek(int fd, off_t offset, int whence) {
  REAL(lseek, off_t, (int, off_t, int));
  const char* name = fd_name(fd);
  if (name && fails("lseek", name)) return -1;
  return real_lseek(fd, offset, whence);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate, int, (int, off_t));
  const char* name = fd_name(fd);
  if (name && fails("ftruncate", name)) return -1;
  return real_ftruncate(fd, length);
}

int fsync(int fd) {
  REAL(fsync, int, (int));
  const char* name = fd_name(fd);
  if (name && fails("fsync", name)) return -1;
  return real_fsync(fd);
}

int close(int fd) {
  REAL(close, int, (int));
  const char* name = fd_name(fd);
  // Must come before note_fd(), which frees the string that name points to.
  int failed = name && fails("close", name);
  // Forgotten even while disarmed, and before the number is released, so that a reused descriptor
  // never carries an old name.
  note_fd(fd, NULL);
  int r = real_close(fd);
  if (failed) {
    // Set again because the real close may have changed errno since fails() set it.
    errno = error_number;
    return -1;
  }
  return r;
}

int rename(const char* from, const char* to) {
  REAL(rename, int, (const char*, const char*));
  // Only the source path decides whether a rename counts.
  const char* name = inside(from);
  if (name && fails("rename", name)) return -1;
  return real_rename(from, to);
}

int unlink(const char* path) {
  REAL(unlink, int, (const char*));
  const char* name = inside(path);
  if (name && fails("unlink", name)) return -1;
  return real_unlink(path);
}

// A stream of one of the folder's files: its reads are operations too.
static ssize_t cookie_read(void* cookie, char* buf, size_t size) {
  int fd = (int)(long)cookie;
  const char* name = fd_name(fd);
  if (name && fails("read", name)) return -1;
  return read(fd, buf, size);
}

// Goes through the close above, so closing the stream counts and can fail too.
static int cookie_close(void* cookie) { return close((int)(long)cookie); }

FILE* fdopen(int fd, const char* mode) {
  REAL(fdopen, FILE*, (int, const char*));
  // The library's own stream would read without passing through here, so a noted descriptor gets a
  // cookie stream, with the descriptor itself as the cookie.
  if (!fd_name(fd)) return real_fdopen(fd, mode);
  cookie_io_functions_t io = {cookie_read, NULL, NULL, cookie_close};
  return fopencookie((void*)(long)fd, mode, io);
}
