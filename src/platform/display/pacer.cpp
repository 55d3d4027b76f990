#include "platform/display/pacer.h"

#include <algorithm>

namespace platform::display {
namespace {
constexpr int64_t SecondNs = 1'000'000'000;
constexpr int64_t PeriodNs = SecondNs / PacerRateHz;  // rounded down; the grid itself is exact
constexpr int64_t FastestVsyncNs = SecondNs / 90;
constexpr int64_t SlowestVsyncNs = SecondNs / 40;
// Half a second of passes quicker than any vsync-paced display: the swaps have stopped blocking
// (an iconified window, a driver that ignores the interval), so pace by the clock from now on.
constexpr int FastPassesBeforeFallback = 30;

int64_t Median(const int64_t* values, int count) {
    int64_t sorted[16];
    int n = std::min(count, 16);
    std::copy(values, values + n, sorted);
    std::sort(sorted, sorted + n);
    return sorted[n / 2];
}

void StartGrid(Pacer& pacer, int64_t nowNs) {
    pacer.started = true;
    pacer.gridStartNs = nowNs;
    pacer.passes = 0;
}
}  // namespace

int64_t PaceNext(Pacer& pacer, int64_t nowNs) {
    if (pacer.vsync) {
        if (pacer.started && nowNs - pacer.lastNs < FastestVsyncNs) {
            ++pacer.fastPasses;
        } else {
            pacer.fastPasses = 0;
        }
        pacer.started = true;
        pacer.lastNs = nowNs;
        if (pacer.fastPasses < FastPassesBeforeFallback) return nowNs;
        pacer.vsync = false;
        StartGrid(pacer, nowNs);
        return nowNs;
    }
    if (!pacer.started) {
        StartGrid(pacer, nowNs);
        return nowNs;
    }
    // Deadlines are whole-second offsets plus n/60 s, so they never drift and never overflow.
    int64_t next = pacer.gridStartNs + (pacer.passes + 1) * SecondNs / PacerRateHz;
    if (nowNs - next > PeriodNs) {
        // More than a period behind: start a new grid here rather than rush through the backlog.
        StartGrid(pacer, nowNs);
        return nowNs;
    }
    if (++pacer.passes == PacerRateHz) {
        pacer.gridStartNs += SecondNs;
        pacer.passes = 0;
    }
    return next;
}

bool SwapsLookVsynced(const int64_t* backToBackNs, const int64_t* withWorkNs, int count, int64_t workNs) {
    if (count <= 0) return false;
    int64_t plain = Median(backToBackNs, count);
    int64_t loaded = Median(withWorkNs, count);
    return plain >= FastestVsyncNs && plain <= SlowestVsyncNs && loaded - plain < workNs / 2;
}

}  // namespace platform::display
