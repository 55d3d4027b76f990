#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/kit/morph.h"

// One rebuild of the morph's records in place, the size changing every time as a sensor on
// "Param" makes it. Argument: pattern (5 the sines of twice the angle, 12 the spiral, whose
// turned angles need a sine and a cosine per record at every rebuild, 1 random scatter).
static void BM_MorphRebuild(benchmark::State& state) {
    morph::Reset();
    const int32_t pattern = int32_t(state.range(0));
    InitPixelMorph(pattern, 3, 60);
    int32_t size = 60;
    for (auto _ : state) {
        InitPixelMorph(pattern, 3, size);
        size = 60 + (size + 1) % 64;
        benchmark::ClobberMemory();
    }
    morph::Reset();
}
BENCHMARK(BM_MorphRebuild)->Arg(5)->Arg(12)->Arg(1)->Unit(benchmark::kMicrosecond);
