// Preloaded into a program under test (LD_PRELOAD) to play a hung network mount: calls that never
// return, as calls on such a mount do not.
// - The open of a sound file whose name holds "stuck" (its header read) never returns.
// - With STUCKREAD_CALL set to stat, open or opendir and STUCKREAD_PATH to a text, that call on a
//   path holding the text never returns once the file STUCKREAD_AFTER names exists (at once when
//   it is not set).
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void HangFor(const char* call, const char* path) {
    const char* which = getenv("STUCKREAD_CALL");
    const char* text = getenv("STUCKREAD_PATH");
    if (!which || !text || !path || strcmp(which, call) != 0 || !strstr(path, text)) return;
    const char* after = getenv("STUCKREAD_AFTER");
    if (after && access(after, F_OK) != 0) return;
    for (;;) pause();
}

void* sf_open_fd(int fd, int mode, void* info, int closeDescriptor) {
    char link[64], target[4096] = {0};
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (readlink(link, target, sizeof target - 1) > 0) {
        const char* name = strrchr(target, '/');
        if (strstr(name ? name + 1 : target, "stuck"))
            for (;;) pause();
    }
    void* (*real)(int, int, void*, int) = (void* (*)(int, int, void*, int))dlsym(RTLD_NEXT, "sf_open_fd");
    return real(fd, mode, info, closeDescriptor);
}

int stat(const char* path, struct stat* status) {
    HangFor("stat", path);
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
    HangFor("open", path);
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    return real(path, flags, mode);
}

DIR* opendir(const char* path) {
    HangFor("opendir", path);
    DIR* (*real)(const char*) = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
    return real(path);
}
