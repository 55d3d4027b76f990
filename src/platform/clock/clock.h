#pragma once
#include <cstdint>

// The millisecond counter of the program: milliseconds since start-up, from a monotonic clock.
// It wraps only after 49.7 days of one run, and every reader uses unsigned arithmetic on it.
namespace platform::clock {

uint32_t Milliseconds();

// Waits about `ms` milliseconds (the real clock); the manual clock does not wait.
void Pause(uint32_t ms);

// Backends. The real one reads the monotonic clock; the manual one returns a virtual time that
// tests set and advance by hand.
void UseReal();
void UseManual(uint32_t startMs = 0);
void SetManual(uint32_t ms);
void AdvanceManual(uint32_t ms);

// The calendar time in UTC, as the system clock gives it.
struct UtcTime {
    int32_t Year, Month, DayOfWeek, Day;  // Month 1..12, DayOfWeek 0 = Sunday, Day 1..31
    int32_t Hour, Minute, Second, Milliseconds;
};
UtcTime SystemTimeUtc();

// The manual backend's wall clock: the UTC time `secondsSinceEpoch` (from 1970-01-01 00:00:00)
// at the current manual millisecond; from there it moves on with SetManual and AdvanceManual.
// UseManual starts it at the epoch.
void SetManualUtc(int64_t secondsSinceEpoch);

}  // namespace platform::clock
