// Preloaded into a program under test (LD_PRELOAD): every read of a file whose path holds
// "slowread" takes 200 ms, as on a slow network share or a failing USB stick. The build makes it
// for tests/e2e/sources.sh.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

ssize_t read(int fd, void* buffer, size_t count) {
    ssize_t (*real)(int, void*, size_t) = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    char link[64], target[4096] = {0};
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (readlink(link, target, sizeof target - 1) > 0 && strstr(target, "slowread")) {
        const struct timespec wait = {0, 200 * 1000 * 1000};
        nanosleep(&wait, NULL);
    }
    return real(fd, buffer, count);
}
