// Preloaded into a program under test (LD_PRELOAD) to play a hung or slow network mount: storage
// calls that never return, or that answer late, as calls on such a mount do.
// - Every pread of a file whose name holds "stuck" (its first: the header read) never returns.
// - With STUCKREAD_CALL set to stat, open, opendir, pread, close or rename and STUCKREAD_PATH to a
//   text, that call on a path holding the text never returns once the file STUCKREAD_AFTER names
//   exists (at once when it is not set). pread and close go by the path their descriptor was
//   opened at, rename by the name it renames to.
//   A relative path is taken from the working folder, so a text such as "/MUSIC/" finds it.
// - With STUCKREAD_DELAY_MS set as well, each such call waits that many milliseconds and then goes
//   on, as on storage that answers late.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Never returns, or returns after STUCKREAD_DELAY_MS.
static void Hold(void) {
    const char* delay = getenv("STUCKREAD_DELAY_MS");
    if (!delay) {
        for (;;) pause();
    }
    const long ms = atol(delay);
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Whether `call` on `path` is the one STUCKREAD_CALL and STUCKREAD_PATH name, and is armed.
static int Chosen(const char* call, const char* path) {
    const char* which = getenv("STUCKREAD_CALL");
    const char* text = getenv("STUCKREAD_PATH");
    if (!which || !text || !path || strcmp(which, call) != 0) return 0;
    char full[8192];
    if (path[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here)) {
            snprintf(full, sizeof full, "%s/%s", here, path);
            path = full;
        }
    }
    if (!strstr(path, text)) return 0;
    const char* after = getenv("STUCKREAD_AFTER");
    return !after || access(after, F_OK) == 0;
}

static void HoldFor(const char* call, const char* path) {
    const int errorBefore = errno;
    if (Chosen(call, path)) Hold();
    errno = errorBefore;
}

// The path descriptor `fd` was opened at, or "" (into `target`, 4096 bytes).
static const char* PathOf(int fd, char* target) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, 4095);
    target[n > 0 ? n : 0] = 0;
    return target;
}

// A pread of a file named "*stuck*", or the chosen pread.
static void HoldRead(int fd) {
    const int errorBefore = errno;
    char target[4096];
    PathOf(fd, target);
    const char* name = strrchr(target, '/');
    if (strstr(name ? name + 1 : target, "stuck")) {
        for (;;) pause();
    }
    if (Chosen("pread", target)) Hold();
    errno = errorBefore;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    HoldRead(fd);
    ssize_t (*real)(int, void*, size_t, off_t) = (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    HoldRead(fd);
    ssize_t (*real)(int, void*, size_t, off64_t) =
        (ssize_t (*)(int, void*, size_t, off64_t))dlsym(RTLD_NEXT, "pread64");
    return real(fd, buffer, count, offset);
}

int close(int fd) {
    const char* which = getenv("STUCKREAD_CALL");
    if (which && strcmp(which, "close") == 0) {
        char target[4096];
        HoldFor("close", PathOf(fd, target));
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    return real(fd);
}

int stat(const char* path, struct stat* status) {
    HoldFor("stat", path);
    int (*real)(const char*, struct stat*) = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
    return real(path, status);
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list more;
        va_start(more, flags);
        mode = va_arg(more, mode_t);
        va_end(more);
    }
    HoldFor("open", path);
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    return real(path, flags, mode);
}

DIR* opendir(const char* path) {
    HoldFor("opendir", path);
    DIR* (*real)(const char*) = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
    return real(path);
}

int rename(const char* from, const char* to) {
    HoldFor("rename", to);
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}
