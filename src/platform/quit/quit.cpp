#include "platform/quit/quit.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

namespace platform::quit {
namespace {

// Set by the waiting thread, the holds by the program thread, each read by the other: lock-free
// atomics. Every access uses the default sequentially consistent order, which the reasoning in
// Take and ReleaseWriting rests on. The first signal's time is the quit flag.
std::atomic<long long> FirstSignalMs{0};  // the first signal's time on the monotonic clock; 0: no quit asked
std::atomic<int> WritingHolds{0};         // HoldWriting minus ReleaseWriting
std::atomic<int> EndingSignal{0};         // a late signal, to end with once nothing is held
std::atomic<int> BoundSignal{0};          // the first further signal, to end with when the bound runs out
std::atomic<long long> BoundEndsMs{0};    // when the bound runs out, on the monotonic clock; 0: not running
std::atomic<unsigned> SignalsTaken{0};    // how many signals the waiting thread has acted on
std::atomic<pid_t> WaitingIn{0};          // the process the waiting thread runs in: a forked child has none
std::atomic<const char*> BoundText{nullptr};  // what standard error gets before the bound ends the program
// BoundText once the bound has taken its text to say it: from then on no text is replaced.
const char SpokenMark = 0;
const char* const Spoken = &SpokenMark;
std::atomic<void (*)()> BeforeSayingHook{nullptr};  // tests only
static_assert(std::atomic<long long>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

sigset_t QuitSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : Signals) sigaddset(&set, signal);
    return set;
}

// The bound's text `text`, if the program left one, on standard error in write calls alone: no
// lock or allocation another thread may hold, stuck, and nothing that can block but the write
// itself, which EndWithin cuts short.
void SayBoundText(const char* text) {
    if (text == nullptr) return;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t put = ::write(STDERR_FILENO, text, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        text += put;
        left -= static_cast<size_t>(put);
    }
}

// How long the bound's text may take to go out before the program ends all the same: standard
// error a full pipe nobody reads, or a terminal whose output is stopped (^S), would hold the write
// for ever. A healthy one takes it in microseconds.
constexpr long long SayWithinMs = 200;

// Makes `signal` end the process SayWithinMs from now at the latest, whatever the calling thread
// is then doing: its default action set, a timer that sends it to this thread, and it unblocked
// here. A write that waits for a reader or a terminal is cut short by it; a call asleep where no
// signal reaches it (a frozen file system) ends as soon as it returns, as the other threads' do.
// No lock or allocation: a timer that sends a signal is one system call. False, with nothing
// changed but the action, when no timer could be had.
bool EndWithin(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = gettid();  // sigev_notify_thread_id, which the C library does not spell
    timer_t timer;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return false;
    itimerspec when {};
    when.it_value.tv_sec = SayWithinMs / 1000;
    when.it_value.tv_nsec = SayWithinMs % 1000 * 1000000L;
    if (timer_settime(timer, 0, &when, nullptr) != 0) {
        timer_delete(timer);
        return false;
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return true;
}

// Ends the process as the signal's default action does, so the parent sees the signal: the action
// back to the default, the signal sent to the calling thread, where it is blocked, and unblocked
// there. The whole process ends; a thread asleep in the kernel where no signal wakes it ends when
// its call returns, without running on.
void EndWith(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// One quit signal, on the waiting thread: nothing here waits for anything, no file, lock or X
// call, so no stuck thread can stop it.
void Take(int signal) {
    const long long now = std::max(NowMs(), 1LL);
    const long long first = FirstSignalMs.load();
    if (first == 0) {
        FirstSignalMs.store(now);
        return;
    }
    if (BoundSignal.load() == 0) {
        BoundSignal.store(signal);
        BoundEndsMs.store(now + ExitBoundSeconds * 1000LL);
    }
    if (now - first >= RepeatIgnoredMs) {
        // Noted before the hold count is read, and the count falls before ReleaseWriting reads the
        // note: in the single order of sequentially consistent operations one of the two comes
        // second and sees the other, so the signal is never lost.
        EndingSignal.store(signal);
        if (WritingHolds.load() == 0) EndWith(signal);
    }
}

// The waiting thread: takes the quit signals one at a time and, once the bound runs, wakes when it
// runs out whether a signal came or not.
void* Wait(void*) {
    const sigset_t set = QuitSignals();
    for (;;) {
        siginfo_t info;
        const long long endsMs = BoundEndsMs.load();
        int signal = 0;
        if (endsMs == 0) {
            signal = sigwaitinfo(&set, &info);
        } else {
            const long long left = std::max(endsMs - NowMs(), 0LL);
            const timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
            signal = sigtimedwait(&set, &info, &wait);
            if (signal < 0 && errno == EAGAIN) {
                // The text is taken once and for all, so the program thread can no longer do what
                // would make it untrue (SayAtBound refuses). It never stands in the bound's way:
                // said within SayWithinMs or not at all, and without a timer to cut it short, not
                // tried.
                const int ending = BoundSignal.load();
                const char* const text = BoundText.exchange(Spoken);
                if (const auto hook = BeforeSayingHook.load()) hook();
                if (EndWithin(ending)) SayBoundText(text);
                EndWith(ending);
            }
        }
        if (signal > 0) {
            Take(signal);
            SignalsTaken.fetch_add(1);
        }
    }
    return nullptr;
}

// Starts the waiting thread with every quit signal blocked from its first instruction, also one
// the calling thread leaves unblocked because it was ignored (a later call may catch it at its
// default action): outside its wait the thread takes none, so they stay queued for the next wait,
// and none can end the process through it. SIGPIPE too, so the bound's text written to a closed
// pipe only fails and the program still ends with the bound's own signal. 0, or the error that
// kept it from starting.
int StartWaiting() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int signal : Signals) sigaddset(&mask, signal);
    sigaddset(&mask, SIGPIPE);
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes)) return error;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    int error = pthread_attr_setsigmask_np(&attributes, &mask);
    pthread_t thread;
    if (error == 0) error = pthread_create(&thread, &attributes, Wait, nullptr);
    pthread_attr_destroy(&attributes);
    return error;
}

}  // namespace

int CatchSignals() {
    BlockSignals();
    if (WaitingIn.load() == getpid()) return 0;
    const int error = StartWaiting();
    if (error == 0) WaitingIn.store(getpid());
    return error;
}

bool Requested() { return FirstSignalMs.load(std::memory_order_relaxed) != 0; }

void HoldWriting() { WritingHolds.fetch_add(1); }

bool SayAtBound(const char* text) {
    const char* now = BoundText.load();
    do {
        if (now == Spoken) return false;
    } while (!BoundText.compare_exchange_weak(now, text));
    return true;
}

const char* TextAtBound() {
    const char* const text = BoundText.load();
    return text == Spoken ? nullptr : text;
}

void SetBeforeSaying(void (*hook)()) { BeforeSayingHook.store(hook); }

void ReleaseWriting() {
    if (WritingHolds.fetch_sub(1) != 1) return;
    if (const int signal = EndingSignal.load()) EndWith(signal);
}

void Reset() {
    FirstSignalMs.store(0);
    WritingHolds.store(0);
    EndingSignal.store(0);
    BoundSignal.store(0);
    BoundEndsMs.store(0);
    BoundText.store(nullptr);
    BeforeSayingHook.store(nullptr);
}

bool SendAndWait(int signal) {
    const unsigned before = SignalsTaken.load();
    kill(getpid(), signal);
    for (int ms = 0; ms < 5000 && SignalsTaken.load() == before; ++ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return SignalsTaken.load() != before;
}

}  // namespace platform::quit
