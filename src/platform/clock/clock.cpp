#include "platform/clock/clock.h"

#include <chrono>
#include <thread>

namespace platform::clock {
namespace {
using Steady = std::chrono::steady_clock;
const Steady::time_point ProgramStart = Steady::now();
bool Manual = false;
uint32_t ManualMs = 0;
}  // namespace

uint32_t Milliseconds() {
    if (Manual) return ManualMs;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - ProgramStart).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));  // wraps modulo 2^32, like any tick counter
}

void Pause(uint32_t ms) {
    if (!Manual) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseReal() { Manual = false; }
void UseManual(uint32_t startMs) {
    Manual = true;
    ManualMs = startMs;
}
void SetManual(uint32_t ms) { ManualMs = ms; }
void AdvanceManual(uint32_t ms) { ManualMs += ms; }

}  // namespace platform::clock
