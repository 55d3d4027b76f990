#include "platform/random/random.h"

namespace platform::random {
namespace {
uint32_t State = 1;
}

void Seed(uint32_t seed) { State = seed; }

// A 32-bit linear congruential step; the upper bits are the better ones, so the draw takes
// bits 16..30.
int Rand() {
    State = State * 214013u + 2531011u;
    return static_cast<int>((State >> 16) & 0x7FFF);
}

}  // namespace platform::random
