#include "platform/quit/quit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace platform::quit {
namespace {

// Set by the handlers on whichever thread a signal reaches, read on the program thread: lock-free
// atomics are safe in both places. Every access uses the default sequentially consistent order,
// which the reasoning in OnSignal and ReleaseWriting rests on. The first signal's time is the quit flag.
std::atomic<long long> FirstSignalMs{0};  // the first signal's time on the monotonic clock; 0: no quit asked
std::atomic<int> WritingHolds{0};            // HoldWriting minus ReleaseWriting
std::atomic<int> EndingSignal{0};         // a late signal, to end with once nothing is held
std::atomic<int> BoundSignal{0};          // the first further signal, to end with when the bound runs out
static_assert(std::atomic<long long>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// clock_gettime is async-signal-safe, so the handler can read the time itself.
long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends the process as the signal's default action does, so the parent sees the signal. Raised in
// the handler of the same signal, it is blocked until the handler returns and is delivered then.
void EndWith(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

// The bound ran out: the program did not end by itself, whatever held it. The alarm may reach a
// thread that blocks the quit signals (a sound thread), so the signal is unblocked there first;
// should it still not end the process, the exit status says which signal it was.
void OnBound(int) {
    const int signal = BoundSignal.load();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    EndWith(signal);
    _exit(128 + signal);
}

// Starts the bound on the process's alarm clock, which nothing else in the program uses: sigaction
// and alarm are async-signal-safe, and the alarm reaches the process whichever thread is stuck.
void StartBound() {
    struct sigaction action {};
    action.sa_handler = OnBound;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(ExitBoundSeconds);
}

void OnSignal(int signal) {
    const int savedErrno = errno;
    // The first signal's time, which asks for the quit, is taken in one step, so a second one on
    // another thread at the same moment sees it and counts as a repeat.
    const long long now = std::max(NowMs(), 1LL);
    long long first = 0;
    if (!FirstSignalMs.compare_exchange_strong(first, now)) {
        int none = 0;
        if (BoundSignal.compare_exchange_strong(none, signal)) StartBound();
        if (now - first >= RepeatIgnoredMs) {
            // Noted before the hold count is read, and the count falls before ReleaseWriting reads the
            // note: in the single order of sequentially consistent operations one of the two comes
            // second and sees the other, so the signal is never lost.
            EndingSignal.store(signal);
            if (WritingHolds.load() == 0) EndWith(signal);
        }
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

void HoldWriting() { WritingHolds.fetch_add(1); }

void ReleaseWriting() {
    if (WritingHolds.fetch_sub(1) != 1) return;
    if (const int signal = EndingSignal.load()) EndWith(signal);
}

void Reset() {
    alarm(0);
    FirstSignalMs.store(0);
    WritingHolds.store(0);
    EndingSignal.store(0);
    BoundSignal.store(0);
}

}  // namespace platform::quit
