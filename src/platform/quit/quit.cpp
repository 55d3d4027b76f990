#include "platform/quit/quit.h"

#include <atomic>
#include <csignal>

namespace platform::quit {
namespace {

// Set by the handler on whichever thread the signal reaches, read on the program thread: a
// lock-free atomic is safe in both places.
std::atomic<bool> Flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int) { Flag.store(true, std::memory_order_relaxed); }

}  // namespace

void CatchSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on where they can: the waiters look at the flag on their own, and a
    // wait that returns early (select and poll always do) only brings that look forward. The
    // signal goes back to its default action as the handler runs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

bool Requested() { return Flag.load(std::memory_order_relaxed); }

void Reset() { Flag.store(false, std::memory_order_relaxed); }

}  // namespace platform::quit
