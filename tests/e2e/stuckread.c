// Preloaded into a program under test (LD_PRELOAD): the open of a sound file whose path holds
// "stuck" never returns, as a read of a file on a hung network mount does not.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

void* sf_open_fd(int fd, int mode, void* info, int closeDescriptor) {
    char link[64], target[4096] = {0};
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (readlink(link, target, sizeof target - 1) > 0 && strstr(target, "stuck"))
        for (;;) pause();
    void* (*real)(int, int, void*, int) = (void* (*)(int, int, void*, int))dlsym(RTLD_NEXT, "sf_open_fd");
    return real(fd, mode, info, closeDescriptor);
}
