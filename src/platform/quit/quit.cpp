#include "platform/quit/quit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace platform::quit {
namespace {

// Set by the handler on whichever thread the signal reaches, read on the program thread: lock-free
// atomics are safe in both places. The first signal's time is the quit flag too.
std::atomic<long long> FirstSignalMs{0};  // the first signal's time on the monotonic clock; 0: no quit asked
std::atomic<int> SavesOpen{0};            // BeginSave minus EndSave
std::atomic<int> EndingSignal{0};         // a signal that came during a save, to end with after it
static_assert(std::atomic<long long>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// clock_gettime is async-signal-safe, so the handler can read the time itself.
long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends the process as the signal's default action does, so the parent sees the signal. Raised in
// the handler, the signal is blocked until the handler returns and is delivered then.
void EndWith(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void OnSignal(int signal) {
    const int savedErrno = errno;
    // The first signal's time, which asks for the quit, is taken in one step, so a second one on
    // another thread at the same moment sees it and counts as a repeat.
    const long long now = std::max(NowMs(), 1LL);
    long long first = 0;
    const bool repeat = !FirstSignalMs.compare_exchange_strong(first, now);
    if (repeat && now - first >= RepeatIgnoredMs) {
        // Noted before the save count is read, and the count falls before EndSave reads the note,
        // so either this handler or EndSave sees the other and the signal is never lost.
        EndingSignal.store(signal);
        if (SavesOpen.load() == 0) EndWith(signal);
    }
    errno = savedErrno;
}

}  // namespace

void CatchSignal(int signal) {
    struct sigaction previous {};
    if (signal != SIGTERM && sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on where they can: the waiters look at the flag on their own, and a
    // wait that returns early (select and poll always do) only brings that look forward.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

bool Requested() { return FirstSignalMs.load(std::memory_order_relaxed) != 0; }

void BeginSave() { SavesOpen.fetch_add(1); }

void EndSave() {
    if (SavesOpen.fetch_sub(1) != 1) return;
    if (const int signal = EndingSignal.load()) EndWith(signal);
}

void Reset() {
    FirstSignalMs.store(0);
    SavesOpen.store(0);
    EndingSignal.store(0);
}

}  // namespace platform::quit
