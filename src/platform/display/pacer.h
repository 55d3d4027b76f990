#pragma once
#include <cstdint>

// Pacing of the main loop to the display refresh. Where swaps were measured to block about one
// refresh period, the swaps pace the loop and the pacer only checks that they keep doing so;
// otherwise it keeps a grid of 60 Hz deadlines. Pure time arithmetic: the caller sleeps.
namespace platform::display {

constexpr int PacerRateHz = 60;

struct Pacer {
    bool vsync = false;       // swaps block about a refresh period; the pacer never sleeps
    bool started = false;
    int64_t gridStartNs = 0;  // deadline n (n = 0..60) is gridStartNs + n seconds / 60
    int passes = 0;           // deadlines passed since gridStartNs, below 60
    int64_t lastNs = 0;       // the previous pass, for checking that vsync still paces
    int fastPasses = 0;       // consecutive passes quicker than any vsync-paced display allows
};

// Called once per pass with the time now (a monotonic clock, in nanoseconds). Returns the time to
// sleep until; a time not after now means go on at once.
int64_t PaceNext(Pacer& pacer, int64_t nowNs);

// Whether swaps wait for the display: swap-to-swap intervals (nanoseconds) measured back to back
// sit at one refresh period of a 40..90 Hz display, and adding workNs of work before each swap
// leaves them there, because the work only shortens the wait. Where the swaps themselves are
// slow (a software renderer) the interval grows by the work instead. Faster displays are paced
// at 60 Hz on top of their vsync, which costs nothing but a shorter wait in the swap.
bool SwapsLookVsynced(const int64_t* backToBackNs, const int64_t* withWorkNs, int count, int64_t workNs);

}  // namespace platform::display
