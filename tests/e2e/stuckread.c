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
// - With STUCKREAD_FAIL set instead (EIO, ENOMEM, ETIMEDOUT or an error number), the first such
//   call on each path fails with that error and the later ones are made, as storage that fails for
//   a moment does (for pread: the first read of each path, its header read when the file is opened
//   after the marker file is made).
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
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

// The error STUCKREAD_FAIL names, or 0 when it is not set.
static int FailError(void) {
    const char* name = getenv("STUCKREAD_FAIL");
    if (!name) return 0;
    if (strcmp(name, "EIO") == 0) return EIO;
    if (strcmp(name, "ENOMEM") == 0) return ENOMEM;
    if (strcmp(name, "ETIMEDOUT") == 0) return ETIMEDOUT;
    return atoi(name);
}

// Whether `path` is seen for the first time (the paths seen are kept, up to 256 of them).
static int FirstTime(const char* path) {
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    static char seen[256][512];
    static int count = 0;
    int first = 1;
    pthread_mutex_lock(&lock);
    for (int i = 0; i < count && first; ++i) first = strcmp(seen[i], path) != 0;
    if (first && count < 256) snprintf(seen[count++], sizeof seen[0], "%s", path);
    pthread_mutex_unlock(&lock);
    return first;
}

// Holds the chosen call, or gives the error it is to fail with (0: none).
static int HoldFor(const char* call, const char* path) {
    const int errorBefore = errno;
    int error = 0;
    if (Chosen(call, path)) {
        error = FailError();
        if (error == 0) Hold();
        else if (!FirstTime(path)) error = 0;
    }
    errno = errorBefore;
    return error;
}

// The path descriptor `fd` was opened at, or "" (into `target`, 4096 bytes).
static const char* PathOf(int fd, char* target) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, 4095);
    target[n > 0 ? n : 0] = 0;
    return target;
}

// A pread of a file named "*stuck*", or the chosen pread; the error it is to fail with, or 0.
static int HoldRead(int fd) {
    const int errorBefore = errno;
    char target[4096];
    PathOf(fd, target);
    const char* name = strrchr(target, '/');
    if (strstr(name ? name + 1 : target, "stuck")) {
        for (;;) pause();
    }
    errno = errorBefore;
    return HoldFor("pread", target);
}

// Sets errno to `error` when it is not 0.
static int Failing(int error) {
    if (error != 0) errno = error;
    return error != 0;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (Failing(HoldRead(fd))) return -1;
    ssize_t (*real)(int, void*, size_t, off_t) = (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    if (Failing(HoldRead(fd))) return -1;
    ssize_t (*real)(int, void*, size_t, off64_t) =
        (ssize_t (*)(int, void*, size_t, off64_t))dlsym(RTLD_NEXT, "pread64");
    return real(fd, buffer, count, offset);
}

int close(int fd) {
    const char* which = getenv("STUCKREAD_CALL");
    if (which && strcmp(which, "close") == 0) {
        char target[4096];
        const int error = HoldFor("close", PathOf(fd, target));
        if (error != 0) {
            // A close that fails still closes the descriptor.
            ((int (*)(int))dlsym(RTLD_NEXT, "close"))(fd);
            errno = error;
            return -1;
        }
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    return real(fd);
}

int stat(const char* path, struct stat* status) {
    if (Failing(HoldFor("stat", path))) return -1;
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
    if (Failing(HoldFor("open", path))) return -1;
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    return real(path, flags, mode);
}

DIR* opendir(const char* path) {
    if (Failing(HoldFor("opendir", path))) return NULL;
    DIR* (*real)(const char*) = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
    return real(path);
}

int rename(const char* from, const char* to) {
    HoldFor("rename", to);
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}
