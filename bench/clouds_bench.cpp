#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/kit/clouds.h"
#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "effectkit.h"
#include "harness.h"
#include "platform/random/random.h"

namespace {

struct Setting {
    int param, value, scale;
};

// "ZoomType" 170 picks wave kind 4, the polar warp whose scattered reads cost the most.
constexpr int CostliestZoomType = 170;
// A quiet bass puts the fan far away, where all of it lies inside the drawing window; nearer, its
// corners leave the window and those triangles are skipped.
constexpr int GhostLimBass = 0, GhostLim2Bass = 0;

// Frames of effect `id` after its select hook, with photographic-like textures, a full spectrum,
// a loud sample ring, every parameter at 160 (Scale 5) and then `settings`.
void RunEffect(benchmark::State& state, int id, std::initializer_list<Setting> settings, int bass = 20) {
    Harness h;
    effectkit::BuildTables();
    effectkit::ResetKit();
    clouds::Reset();
    platform::random::Seed(77);
    for (int i = 0; i < analysis::SoundRingSize; ++i)
        analysis::SoundRing[i].store(int16_t((i % 64 < 32 ? 1 : -1) * (i % 32) * 900));
    std::vector<float> spectrum(512, 0.8f);
    analysis::Spectrum = spectrum.data();
    analysis::SensorLevels = {};
    analysis::SensorLevels.BassLevel = bass;
    for (int t = 0; t < banks::TextureSlots; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * (t + 7) | 0x0821);
    for (int b = 0; b < banks::BackgroundSlots; ++b)
        for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3));
    show::SlideEffect[0] = 0;
    for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xFFE0 >> k);
    playback::CurrentSlide = 0;
    for (int i = 0; i < show::ParamCount; ++i) {
        show::ParamValue[0][i] = 160;
        show::ParamScale[0][i] = 5;
    }
    for (const Setting& s : settings) {
        show::ParamValue[0][s.param] = s.value;
        show::ParamScale[0][s.param] = s.scale;
    }
    catalogue::EffectInitTable[id]();
    // The ghost fan at its full 126 triangles, as every ghost effect after the first shows it.
    clouds::GhostShown = clouds::GhostRecords - clouds::GhostStep;
    // One frame first: a first frame may rebuild a cached wave map or table; the timed frames are
    // the steady ones after it.
    catalogue::EffectRenderTable[id]();
    for (auto _ : state) catalogue::EffectRenderTable[id]();
    analysis::Spectrum = nullptr;
    clouds::Reset();
}

}  // namespace

// "Flying Sprite": typical, 32 sprites over a background; worst, 127 sprites (96 to 248 pixels)
// blended at mid level and spinning fast, with the trace and the smoothing.
static void BM_FlyingSprite(benchmark::State& state) {
    if (state.range(0) == 0) RunEffect(state, 9, {{1, 128, 5}, {3, 0, 5}});
    else RunEffect(state, 9, {{1, 128, 5}, {2, 128, 5}, {3, 255, 5}, {7, 127, 5}, {9, 255, 7}});
}
// "Ghostlye": the fan in the middle of the frame, near (typical) or far enough, at 30,000, that
// every triangle of it lies inside the drawing window (worst), with a large sprite.
static void BM_Ghostlye(benchmark::State& state) {
    if (state.range(0) == 0) RunEffect(state, 12, {{0, 128, 5}, {2, 208, 7}, {3, 200, 7}});
    else RunEffect(state, 12, {{0, 255, 6}, {2, 208, 7}, {3, 200, 7}, {5, 255, 6}});
}
static void BM_Ghostzoom(benchmark::State& state) {
    if (state.range(0) == 0) RunEffect(state, 14, {{0, 128, 5}, {2, 208, 7}, {3, 200, 7}});
    else RunEffect(state, 14, {{0, 255, 6}, {2, 208, 7}, {3, 200, 7}, {5, 255, 6}, {10, CostliestZoomType, 5}});
}
// "GhostLim" and "GhostLim 2": a quiet bass (typical); worst, a silent one that puts the whole fan
// inside the drawing window, and the costliest wave map; for "GhostLim 2" also its sprite 1020
// pixels wide, covering the frame.
static void BM_GhostLim(benchmark::State& state) {
    if (state.range(0) == 0) RunEffect(state, 16, {}, 10);
    else RunEffect(state, 16, {{1, CostliestZoomType, 5}}, GhostLimBass);
}
static void BM_GhostLim2(benchmark::State& state) {
    if (state.range(0) == 0) RunEffect(state, 18, {{0, 255, 6}}, 10);
    else RunEffect(state, 18, {{0, 255, 7}, {2, 0, 5}, {3, CostliestZoomType, 5}}, GhostLim2Bass);
}
// "Multipas": typical, a 5 x 5 grid of 64-pixel sprites; worst, the 31 x 31 grid of blended
// sprites each 1020 pixels wide, covering the whole frame.
static void BM_Multipas(benchmark::State& state) {
    if (state.range(0) == 0)
        RunEffect(state, 25, {{0, 85, 5}, {2, 148, 5}, {3, 148, 5}, {4, 192, 5}, {5, 192, 5}, {6, 64, 5}, {7, 80, 5},
                              {8, 80, 5}, {11, 0, 5}});
    else
        RunEffect(state, 25, {{0, 85, 5}, {2, 128, 5}, {3, 128, 5}, {4, 128, 5}, {5, 128, 5}, {6, 255, 7}, {7, 255, 7},
                              {8, 255, 7}, {10, 128, 5}, {11, 0, 5}});
}
// The 31 x 31 grid of blended 48-pixel sprites spread over the frame: the many-small-sprites end.
static void BM_MultipasSmallGrid(benchmark::State& state) {
    RunEffect(state, 25, {{0, 85, 5}, {2, 133, 5}, {3, 133, 5}, {4, 148, 5}, {5, 143, 5}, {6, 48, 5}, {7, 255, 7},
                          {8, 255, 7}, {10, 128, 5}, {11, 0, 5}});
}

// The costliest kernel of the group alone: 127 large sprites of the cloud, blended, over a
// cleared frame.
static void BM_DenseSpriteCloud(benchmark::State& state) {
    Harness h;
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
    tables::BuildDivRows(0, 639, 255);
    raster::Reset();
    clouds::Reset();
    for (int t = 0; t < banks::TextureSlots; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * (t + 7) | 0x0821);
    platform::random::Seed(5);
    InitSpriteCloud(1, 1, 0, 10);
    for (auto _ : state) RunSpriteCloud(0, 0, -1, 15, 0.01f, 0.01f, 0.01f, 127, 20, 4.0f);
    clouds::Reset();
}

// Argument: typical parameters (0) or the worst case (1).
BENCHMARK(BM_FlyingSprite)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ghostlye)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ghostzoom)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostLim)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostLim2)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Multipas)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultipasSmallGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseSpriteCloud)->Unit(benchmark::kMicrosecond);
