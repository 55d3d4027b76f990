#pragma once
#include <cstdint>

// "Digital Clock"'s state for the whole run of the program: the countdown, the system time it
// last saw and the scores it carries from one of its slides to the next.
namespace digitalclock {

extern int32_t Remaining;  // seconds left on the countdown
extern int32_t Total;      // the countdown's length in seconds
// The last system time seen (UTC); only hour, minute and second are compared.
extern int32_t SeenYear, SeenMonth, SeenDay, SeenHour, SeenMinute, SeenSecond;
// The raw values of parameters 5 and 6 (the scores) as the effect's last frame left them.
extern int32_t SavedScoreA, SavedScoreB;
// Set by the select hook: the next frame writes the saved scores into the slide.
extern uint8_t RestoreScores;

void Reset();

}  // namespace digitalclock
