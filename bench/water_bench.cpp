#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "effects/kit/fluidripples.h"
#include "effects/kit/water.h"
#include "engine/screen.h"
#include "effectbench.h"

using namespace effectruns;

// "Fluid" by render mode: argument 0..9. Typical: one rain drop a frame of middle size.
static void BM_FluidTypical(benchmark::State& state) { TimeFrames(state, StartFluidEffect(int(state.range(0)), false)); }
BENCHMARK(BM_FluidTypical)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// The worst case: eight drops of the largest radius and strength every frame, in each mode.
static void BM_FluidWorst(benchmark::State& state) { TimeFrames(state, StartFluidEffect(int(state.range(0)), true)); }
BENCHMARK(BM_FluidWorst)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// Argument: typical parameters (0) or the worst case (1).
static void BM_WormHoll(benchmark::State& state) { TimeFrames(state, StartTerrainEffect(WormHoll, state.range(0) != 0)); }
static void BM_FlyingKa(benchmark::State& state) { TimeFrames(state, StartTerrainEffect(FlyingKa, state.range(0) != 0)); }
BENCHMARK(BM_WormHoll)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlyingKa)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The tunnel's faces alone, on the cleared frame, as the frame after the warm-up shows them: the
// rasterizer's share of a "WormHoll" frame without the water step and the sprites.
static void BM_WormHollFaces(benchmark::State& state) {
    const std::unique_ptr<EffectRun> run = StartTerrainEffect(WormHoll, state.range(0) != 0);
    for (auto _ : state) {
        std::memset(screen::FramePixels, 0, sizeof(uint16_t) * 640 * 480);
        DrawTerrainFaces(0, (water::VertexCount - 3) / 3);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WormHollFaces)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The kernels' parts: one terrain water step and one fluid step.
static void BM_StepWater(benchmark::State& state) {
    water::Reset();
    AddWaterDrop(300, 200, 150, 35, 0);
    int page = 0;
    for (auto _ : state) {
        StepWater(page ^= 1);
        benchmark::ClobberMemory();
    }
    water::Reset();
}
BENCHMARK(BM_StepWater)->Unit(benchmark::kMicrosecond);

static void BM_StepFluid(benchmark::State& state) {
    water::Reset();
    DropFluid(300, 200, 40, 20, 0);
    int page = 0;
    for (auto _ : state) {
        StepFluid(page ^= 1);
        benchmark::ClobberMemory();
    }
    water::Reset();
}
BENCHMARK(BM_StepFluid)->Unit(benchmark::kMicrosecond);
