/* Loaded into a program under test by the dynamic loader as an audit library (LD_AUDIT): the
 * moment the loader starts, before it maps or links any of the program's libraries, the process
 * sends itself SIGTERM, as a quit asked for at the very start of the program would. Only a program
 * whose file is named $E2E_QUIT_AT_LOAD does so, not a helper it starts. For tests/e2e/wayout.sh. */
#define _GNU_SOURCE
#include <link.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

unsigned la_version(unsigned version) {
    const char* name = getenv("E2E_QUIT_AT_LOAD");
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (name && length > 0) {
        self[length] = '\0';
        const char* base = strrchr(self, '/');
        if (strcmp(base ? base + 1 : self, name) == 0) kill(getpid(), SIGTERM);
    }
    return version;
}
