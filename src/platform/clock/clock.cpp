/*
 * Gives the program its millisecond counter and UTC calendar time, from either the real clocks or
 * a manual virtual time that tests drive. Milliseconds counts from a steady clock read at static
 * start-up. In manual mode the calendar time is ManualUtcSeconds plus the manual milliseconds that
 * have passed since ManualUtcMark, and Pause does not wait.
 */
#include "platform/clock/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform::clock {
namespace {
using Steady = std::chrono::steady_clock;
const Steady::time_point ProgramStart = Steady::now();
bool Manual = false;
uint32_t ManualMs = 0;
int64_t ManualUtcSeconds = 0;  // the manual wall clock at ManualUtcMark
uint32_t ManualUtcMark = 0;

UtcTime FromMilliseconds(int64_t ms) {
    int64_t seconds = ms / 1000, rest = ms % 1000;
    // Floors toward minus infinity so negative times split correctly: -1 ms becomes second -1 and
    // millisecond 999.
    if (rest < 0) seconds -= 1, rest += 1000;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_wday, tm.tm_mday,
            tm.tm_hour,        tm.tm_min,     tm.tm_sec,  static_cast<int32_t>(rest)};
}
}  // namespace

uint32_t Milliseconds() {
    if (Manual) return ManualMs;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - ProgramStart).count();
    // Converted through 64 bits, so the counter wraps modulo 2^32.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));  // wraps modulo 2^32, like any tick counter
}

void Pause(uint32_t ms) {
    if (!Manual) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseReal() { Manual = false; }
void UseManual(uint32_t startMs) {
    Manual = true;
    ManualMs = startMs;
    ManualUtcSeconds = 0;
    ManualUtcMark = startMs;
}
void SetManual(uint32_t ms) { ManualMs = ms; }
void AdvanceManual(uint32_t ms) { ManualMs += ms; }

UtcTime SystemTimeUtc() {
    if (Manual) {
        // Milliseconds since the mark in unsigned arithmetic, so the counter's wrap is harmless.
        const uint32_t since = ManualMs - ManualUtcMark;
        return FromMilliseconds(ManualUtcSeconds * 1000 + static_cast<int64_t>(since));
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return FromMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetManualUtc(int64_t secondsSinceEpoch) {
    ManualUtcSeconds = secondsSinceEpoch;
    ManualUtcMark = ManualMs;
}

}  // namespace platform::clock
