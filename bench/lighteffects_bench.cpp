#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/kit.h"
#include "effects/kit/flare.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "effectbench.h"
#include "effectkit.h"

using namespace effectruns;

// The flare kernel alone over a cleared frame, light placed by position mode 1, with the tables
// start-up builds. Arguments: block step, size, elements, ray type.
static void BM_RenderLensFlare(benchmark::State& state) {
    effectkit::BuildTables();
    InitLensFlare();
    std::vector<uint16_t> frame(640 * 480);
    uint16_t* const saved = screen::FramePixels;
    screen::FramePixels = frame.data();
    playback::FrameStep = 1.0f;
    const int32_t step = int32_t(state.range(0)), size = int32_t(state.range(1));
    const int32_t elements = int32_t(state.range(2)), ray = int32_t(state.range(3));
    for (auto _ : state) {
        RenderLensFlare(1, 60, 20, size, step, ray, elements);
        benchmark::ClobberMemory();
    }
    screen::FramePixels = saved;
}
BENCHMARK(BM_RenderLensFlare)
    ->Args({1, 1024, 11, 0})   // step 1 at the size "Intens" gives at its top (Scale 5)
    ->Args({1, 2048, 19, 0})
    ->Args({1, 4096, 19, 0})   // the largest size at Scale 7: the sun fills the frame
    ->Args({4, 1024, 11, 0})
    ->Args({8, 4096, 19, 1})
    ->Unit(benchmark::kMicrosecond);

// Argument: typical parameters (0) or the worst case (1).
static void BM_Nova(benchmark::State& state) { TimeFrames(state, StartLightEffect(Nova, state.range(0) != 0)); }
BENCHMARK(BM_Nova)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_Backbump(benchmark::State& state) { TimeFrames(state, StartLightEffect(Backbump, state.range(0) != 0)); }
BENCHMARK(BM_Backbump)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// "Morpheus" frames. Arguments: NbrPoint value, Step value, whether a sensor changes the pattern's
// size every frame (each frame rebuilds the records in place).
static void BM_Morpheus(benchmark::State& state) {
    TimeFrames(state, StartMorpheus(int(state.range(0)), int(state.range(1)), state.range(2) != 0));
}
BENCHMARK(BM_Morpheus)
    ->Args({77, 4, 0})    // typical: 30 percent of the points a frame
    ->Args({255, 0, 0})   // every point every frame
    ->Args({77, 4, 1})    // a sensor on "Param": a rebuild every frame
    ->Unit(benchmark::kMicrosecond);

static void BM_DigitalClock(benchmark::State& state) {
    TimeFrames(state, StartLightEffect(DigitalClock, state.range(0) != 0));
}
BENCHMARK(BM_DigitalClock)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
