/* Preloaded into the programs by tests/e2e/slowexit.sh: makes each flush to the disk of a file
 * whose path holds $SLOWSYNC_MATCH take $SLOWSYNC_MS milliseconds longer, as a slow or hung disk
 * would, so a signal can be sent while a save is under way. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void delay_if_matched(int fd) {
    const char* match = getenv("SLOWSYNC_MATCH");
    const char* ms = getenv("SLOWSYNC_MS");
    if (!match || !ms) return;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, path, sizeof path - 1);
    if (got <= 0) return;
    path[got] = '\0';
    if (!strstr(path, match)) return;
    const long long wait = atoll(ms);
    struct timespec left = {(time_t)(wait / 1000), (long)(wait % 1000) * 1000000L};
    /* Signals do not cut the wait short: a disk does not hurry for them either. */
    while (nanosleep(&left, &left) != 0) {
    }
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    delay_if_matched(fd);
    return real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    delay_if_matched(fd);
    return real(fd);
}
