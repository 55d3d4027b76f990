#pragma once
#include <cstdint>

// The program's one random generator. Every caller expects values 0..32767 (they scale a draw
// as (Rand() * n) >> 15 or Rand() / 512), so the C library's rand() with its 2^31 range would
// not do.
namespace platform::random {

constexpr int RandMax = 32767;

void Seed(uint32_t seed);
int Rand();  // 0..32767

}  // namespace platform::random
