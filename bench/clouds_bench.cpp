/*
 * Times the cloud group's effects frame by frame, each at typical and worst-case parameters, and
 * two more runs: Multipas with its parameter values given directly, and the sprite-cloud kernel
 * called on its own. Each per-effect function passes its effect id to TimeCloudEffect, which reads
 * the benchmark's argument as the worst-case flag for StartCloudEffect and hands the run to
 * TimeFrames. The kernel run sets up its own tables, textures and random seed under a Harness.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/kit/clouds.h"
#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "effectbench.h"
#include "harness.h"
#include "platform/random/random.h"

using namespace effectruns;

namespace {

// Argument: typical parameters (0) or the worst case (1).
void TimeCloudEffect(benchmark::State& state, int id) { TimeFrames(state, StartCloudEffect(id, state.range(0) != 0)); }

}  // namespace

static void BM_FlyingSprite(benchmark::State& state) { TimeCloudEffect(state, FlyingSprite); }
static void BM_Ghostlye(benchmark::State& state) { TimeCloudEffect(state, Ghostlye); }
static void BM_Ghostzoom(benchmark::State& state) { TimeCloudEffect(state, Ghostzoom); }
static void BM_GhostLim(benchmark::State& state) { TimeCloudEffect(state, GhostLim); }
static void BM_GhostLim2(benchmark::State& state) { TimeCloudEffect(state, GhostLim2); }
static void BM_Multipas(benchmark::State& state) { TimeCloudEffect(state, Multipas); }
// The 31 x 31 grid of blended 48-pixel sprites spread over the frame: the many-small-sprites end.
static void BM_MultipasSmallGrid(benchmark::State& state) {
    // Each braced triple goes to StartCloudEffect as it stands; with no worst-case flag, this run
    // is registered without arguments.
    TimeFrames(state, StartCloudEffect(Multipas, {{0, 85, 5}, {2, 133, 5}, {3, 133, 5}, {4, 148, 5}, {5, 143, 5},
                                                  {6, 48, 5}, {7, 255, 7}, {8, 255, 7}, {10, 128, 5}, {11, 0, 5}}));
}

// The costliest kernel of the group alone: 127 large sprites of the cloud, blended, over a
// cleared frame.
static void BM_DenseSpriteCloud(benchmark::State& state) {
    Harness h;
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
    // The kernel is called without StartCloudEffect, so the colour and division tables and the
    // rasterizer and cloud state are set up here, before InitSpriteCloud.
    tables::BuildDivRows(0, 639, 255);
    raster::Reset();
    clouds::Reset();
    for (int t = 0; t < banks::TextureSlots; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * (t + 7) | 0x0821);
    // A fixed seed makes InitSpriteCloud lay out the same cloud on every run.
    platform::random::Seed(5);
    InitSpriteCloud(1, 1, 0, 10);
    for (auto _ : state) RunSpriteCloud(0, 0, -1, 15, 0.01f, 0.01f, 0.01f, 127, 20, 4.0f);
    // Cleared afterwards, so the cloud state does not carry into later benchmarks in the same
    // process.
    clouds::Reset();
}

// Arg 0 and 1 become state.range(0), which TimeCloudEffect reads as the worst-case flag; ArgNames
// labels it in the output.
BENCHMARK(BM_FlyingSprite)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ghostlye)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ghostzoom)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostLim)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostLim2)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Multipas)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultipasSmallGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseSpriteCloud)->Unit(benchmark::kMicrosecond);
