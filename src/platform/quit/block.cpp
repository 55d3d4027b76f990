#include <pthread.h>

#include "platform/quit/quit.h"

// Alone in its file, with nothing but the C library under it, so the programs' first step, a
// static executable that runs before the dynamic loader, is built with it too.
namespace platform::quit {

void BlockSignals() {
    sigset_t caught, ignored;
    sigemptyset(&caught);
    sigemptyset(&ignored);
    for (int signal : Signals) {
        struct sigaction now {};
        const bool keepIgnored =
            signal != SIGTERM && sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
        sigaddset(keepIgnored ? &ignored : &caught, signal);
    }
    // Unblocked, an ignored signal is dropped as it comes. A blocked one, ignored or not, waits
    // for the waiting thread: a SIGTERM ignored at start is taken as the others are.
    pthread_sigmask(SIG_UNBLOCK, &ignored, nullptr);
    pthread_sigmask(SIG_BLOCK, &caught, nullptr);
}

}  // namespace platform::quit
