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
// "Ghostlye": the fan in the middle of the frame, far (typical) or near and large (worst).
static void BM_Ghostlye(benchmark::State& state) {
    if (state.range(0) == 0) RunEffect(state, 12, {{0, 128, 5}, {2, 208, 7}, {3, 200, 7}});
    else RunEffect(state, 12, {{0, 40, 5}, {2, 208, 7}, {3, 200, 7}, {5, 255, 6}});
}
static void BM_Ghostzoom(benchmark::State& state) {
    if (state.range(0) == 0) RunEffect(state, 14, {{0, 128, 5}, {2, 208, 7}, {3, 200, 7}});
    else RunEffect(state, 14, {{0, 40, 5}, {2, 208, 7}, {3, 200, 7}, {5, 255, 6}, {10, 50, 5}});
}
// "GhostLim" and "GhostLim 2": a quiet bass (typical) and a loud one that brings the fan near.
static void BM_GhostLim(benchmark::State& state) { RunEffect(state, 16, {}, state.range(0) == 0 ? 10 : 35); }
static void BM_GhostLim2(benchmark::State& state) {
    RunEffect(state, 18, {{0, 255, 6}}, state.range(0) == 0 ? 10 : 70);
}
// "Multipas": typical, a 5 x 5 grid of 64-pixel sprites; worst, the 31 x 31 grid covering the
// frame with blended 48-pixel sprites; extreme, 961 sprites of 1024 pixels, each covering the
// whole frame.
static void BM_Multipas(benchmark::State& state) {
    switch (state.range(0)) {
        case 0:
            RunEffect(state, 25, {{0, 85, 5}, {2, 148, 5}, {3, 148, 5}, {4, 192, 5}, {5, 192, 5}, {6, 64, 5},
                                  {7, 80, 5}, {8, 80, 5}, {11, 0, 5}});
            break;
        case 1:
            RunEffect(state, 25, {{0, 85, 5}, {2, 133, 5}, {3, 133, 5}, {4, 148, 5}, {5, 143, 5}, {6, 48, 5},
                                  {7, 255, 7}, {8, 255, 7}, {10, 128, 5}, {11, 0, 5}});
            break;
        default:
            RunEffect(state, 25, {{0, 85, 5}, {2, 128, 5}, {3, 128, 5}, {4, 128, 5}, {5, 128, 5}, {6, 255, 7},
                                  {7, 255, 7}, {8, 255, 7}, {10, 128, 5}, {11, 0, 5}});
    }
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

// Argument 0: typical parameters; 1: the worst case (2: Multipas's extreme).
BENCHMARK(BM_FlyingSprite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ghostlye)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ghostzoom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostLim)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostLim2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Multipas)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseSpriteCloud)->Unit(benchmark::kMicrosecond);
