#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/labels.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/water.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "harness.h"

namespace {

constexpr int FluidId = 0, WormHollId = 21, FlyingKaId = 22;

// Frames of effect `id` after its select hook and 30 frames of warm-up (the water has spread),
// with photographic-like pictures and the parameters `values` (index, value, scale); with `part`,
// that part of a frame in place of the whole frame.
struct Setting { int param, value, scale; };

void RunEffect(benchmark::State& state, int id, std::vector<Setting> values, void (*part)() = nullptr) {
    Harness h;
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
    tables::BuildDivRows(0, 639, 255);
    for (int y = 0; y < 480; ++y) tables::RowPixelOffsets[y] = 640 * y;
    labels::Reset();
    raster::Reset();
    water::Reset();
    ripples::Reset();
    std::vector<uint16_t> frame(640 * 480);
    uint16_t* saved = screen::FramePixels;
    screen::FramePixels = frame.data();
    for (int t = 0; t < banks::TextureSlots; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) {
            const int u = i & 255, v = i >> 8;
            banks::TextureImages[t][i] = uint16_t(tables::PackRgb565(int(std::sin(u * 0.05 + t) * 127 + 128),
                                                                     int(std::cos(v * 0.07) * 127 + 128), (u + v) / 2));
        }
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < banks::TexturePixels; ++i)
            banks::LightMaps[m][i] = uint16_t(int(std::sin(std::hypot((i & 255) - 128.0, (i >> 8) - 128.0) * 0.1) * 8 + 16));
    for (int i = 0; i < banks::BackgroundPixels; ++i)
        banks::BackgroundImages[0][i] = uint16_t(tables::PackRgb565((i % 640) * 255 / 639, (i / 640) * 255 / 479, 96));
    playback::CurrentSlide = 0;
    for (int i = 0; i < show::ParamCount; ++i) {
        show::ParamValue[0][i] = 128;
        show::ParamScale[0][i] = 5;
    }
    for (const Setting& s : values) {
        show::ParamValue[0][s.param] = s.value;
        show::ParamScale[0][s.param] = s.scale;
    }
    catalogue::EffectInitTable[id]();
    for (int f = 0; f < 30; ++f) catalogue::EffectRenderTable[id]();
    for (auto _ : state) {
        if (part != nullptr)
            part();
        else
            catalogue::EffectRenderTable[id]();
        benchmark::ClobberMemory();
    }
    catalogue::EffectLeaveTable[id]();
    screen::FramePixels = saved;
    water::Reset();
    tables::BuildDivRows(0, 639, 255);
}

}  // namespace

// "Fluid" by render mode: argument 0..9. Typical: one rain drop a frame of middle size;
// the drops on throughout.
static void BM_FluidTypical(benchmark::State& state) {
    const int mode = int(state.range(0));
    RunEffect(state, FluidId, {{0, (mode * 255 + 8) / 9, 5}, {1, 0, 5}, {2, 128, 5}, {3, 128, 5}, {4, 255, 5}});
}
BENCHMARK(BM_FluidTypical)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// The worst case: eight drops of the largest radius and strength every frame, in each mode.
static void BM_FluidWorst(benchmark::State& state) {
    const int mode = int(state.range(0));
    RunEffect(state, FluidId, {{0, (mode * 255 + 8) / 9, 5}, {1, 128, 5}, {2, 255, 7}, {3, 255, 7}, {4, 255, 5}});
}
BENCHMARK(BM_FluidWorst)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// The terrains as the demo show flies them (typical), and their dearest frames as measured: the
// lens near "Persp" 170 to 200 (wider lenses show fewer faces, narrower ones leave more off
// screen), no depth fog (every face drawn), the texture scrolling its fastest and, over the
// surface, the water moving and the largest sprite centred and blended.
const std::vector<Setting> TypicalFlight = {{0, 140, 5}, {3, 140, 5}, {4, 130, 5}, {6, 200, 5}, {7, 200, 5}, {8, 40, 5},
                                            {10, 100, 5}, {14, 10, 5}};
const std::vector<Setting> WorstTunnel = {{0, 140, 5}, {3, 140, 5}, {4, 255, 7}, {5, 255, 7}, {6, 170, 5}, {7, 170, 5},
                                          {8, 0, 5}};
const std::vector<Setting> WorstSurface = {{0, 140, 5}, {3, 140, 5}, {4, 255, 7}, {5, 255, 7}, {6, 200, 5}, {7, 200, 5},
                                           {8, 0, 5}, {9, 0, 5}, {10, 255, 7}, {11, 128, 5}, {12, 128, 5},
                                           {14, 128, 5}, {15, 0, 5}};

static void BM_WormHoll(benchmark::State& state) {
    RunEffect(state, WormHollId, state.range(0) ? WorstTunnel : TypicalFlight);
}
static void BM_FlyingKa(benchmark::State& state) {
    RunEffect(state, FlyingKaId, state.range(0) ? WorstSurface : TypicalFlight);
}
// Argument: typical parameters (0) or the worst case (1).
BENCHMARK(BM_WormHoll)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlyingKa)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The tunnel's faces alone, on the cleared frame, as the frame after the warm-up shows them: the
// rasterizer's share of a "WormHoll" frame without the water step and the sprites.
static void BM_WormHollFaces(benchmark::State& state) {
    RunEffect(state, WormHollId, state.range(0) ? WorstTunnel : TypicalFlight, [] {
        std::memset(screen::FramePixels, 0, sizeof(uint16_t) * 640 * 480);
        DrawTerrainFaces(0, (water::VertexCount - 3) / 3);
    });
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
