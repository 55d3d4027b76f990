/* Preloaded into a program under test (LD_PRELOAD): the sound server's client thread is made at
 * once but first runs $E2E_SLOW_THREAD_MS milliseconds later, as on a machine under heavy load
 * where the scheduler lets a new thread wait. Every other thread runs as it would. For
 * tests/e2e/wayout.sh. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct Start {
    void* (*start)(void*);
    void* argument;
};

static void* Late(void* given) {
    struct Start start = *(struct Start*)given;
    free(given);
    const long ms = atol(getenv("E2E_SLOW_THREAD_MS"));
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    return start.start(start.argument);
}

/* Whether the thread's code lies in the sound server's client library. */
static int for_the_sound_server(void* (*start)(void*)) {
    Dl_info info;
    return dladdr((void*)start, &info) && info.dli_fname && strstr(info.dli_fname, "libpulse");
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) =
        (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT, "pthread_create");
    struct Start* late = NULL;
    if (getenv("E2E_SLOW_THREAD_MS") && for_the_sound_server(start) && (late = malloc(sizeof *late))) {
        late->start = start;
        late->argument = argument;
        const int error = real(thread, attributes, Late, late);
        if (error != 0) free(late);
        return error;
    }
    return real(thread, attributes, start, argument);
}
