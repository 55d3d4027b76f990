// Each program's first step: `livestage` and `musicstage` are this small static executable, which
// blocks the quit signals and starts the program proper, libexec/<the same name> in its folder,
// with the same arguments and environment. The program proper is linked to well over a hundred
// shared libraries, and the dynamic loader spends its first few hundred milliseconds mapping and
// linking them before any code of the program can run; a quit signal then would end it at once
// with the signal's default action. The mask and any signal queued meanwhile are kept across
// exec, so every quit signal from here on waits for the program's own waiting thread.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/quit/quit.h"

#ifndef PROGRAM_NAME
#error "PROGRAM_NAME names the program proper"
#endif

int main(int, char** argv) {
    platform::quit::BlockSignals();
    // A write past the file-size limit fails instead of ending the program: SIGXFSZ ignored (when
    // at its default) before any library of the program proper runs, as an ignore is kept across
    // exec. The program proper does the same first thing in main, for when it is run directly.
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, PROGRAM_NAME ": cannot find its own folder in /proc/self/exe: %s\n", std::strerror(errno));
        return 127;
    }
    self[length] = '\0';
    *(std::strrchr(self, '/') + 1) = '\0';
    char program[PATH_MAX];
    if (std::snprintf(program, sizeof program, "%slibexec/" PROGRAM_NAME, self) >= int(sizeof program)) {
        std::fprintf(stderr, PROGRAM_NAME ": the path of %slibexec/" PROGRAM_NAME " is too long\n", self);
        return 127;
    }
    ::execv(program, argv);
    std::fprintf(stderr, PROGRAM_NAME ": cannot start %s: %s\n", program, std::strerror(errno));
    return 127;
}
