#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "effectkit.h"
#include "harness.h"

namespace {

constexpr int Zoocillo = 1, RotoWave = 4, TexureZoomer = 5, DeeeZoom = 11;

// "ZoomType" 170 picks wave kind 4, the polar warp whose scattered reads cost the most.
constexpr int CostliestWaveKind = 4, CostliestZoomType = 170;

void Set(int p, int value, int scale = 5) {
    show::ParamValue[0][p] = value;
    show::ParamScale[0][p] = scale;
}

// Typical: the values a demo slide plays with, moderate sound. Worst: every trace drawn at full
// width and height over a sample ring that swings between the extremes sample by sample (a full
// column at each step), the largest blended sprites centred on screen (the "Black" switch off, half
// transparent), the costliest wave map and the whole spectrum loud.
void SetUp(int id, bool worst) {
    for (int i = 0; i < show::ParamCount; ++i) Set(i, 160);
    if (!worst) return;
    switch (id) {
        case Zoocillo:
            Set(0, 255);                    // both traces
            Set(1, 255, 7);                 // the sprite covers the frame
            Set(2, 128), Set(3, 128);       // centred
            Set(4, 40);
            Set(5, 128);                    // half transparent
            Set(6, 2);                      // on top, after the remap
            Set(7, 0);                      // "Black" off: blended
            Set(8, 255, 7), Set(9, 255, 7); // the widest, tallest traces
            Set(10, CostliestZoomType);
            break;
        case RotoWave:
            Set(0, 60, 5);                  // zoomed out: the texture's reads spread furthest
            Set(1, 200), Set(2, 255), Set(3, 0);
            for (int p = 4; p <= 7; ++p) Set(p, 255, 7);  // every wave, ripple and shade at its largest
            Set(8, 255);                    // the trace
            Set(9, 255, 7);                 // the sprite covers the frame
            Set(10, 40);
            Set(11, 128);                   // half transparent
            Set(12, 0);                     // blended
            Set(13, 128), Set(14, 128);     // centred
            break;
        case TexureZoomer:
            Set(0, 255, 7);                 // the detonator fires every frame
            Set(1, 40);
            Set(2, 128), Set(3, 128);       // the sprite centred
            Set(5, 254, 7);                 // the tallest traces, and "Black" off (on only at 255)
            Set(6, 255, 7);                 // the widest
            for (int p = 7; p <= 9; ++p) Set(p, 90, 5);
            Set(10, CostliestZoomType);
            break;
        case DeeeZoom:
            BuildWaveMap(CostliestWaveKind);  // the scatter goes through what an effect before left
            Set(0, 255);                    // a sprite every frame
            Set(1, 48, 6), Set(2, 68, 6);   // scattered around the centre
            Set(3, 200);
            Set(4, 0);                      // blended
            break;
    }
}

// One frame of effect `id` after its select hook, with photographic textures. Effects that end
// with SmoothFrame alternate between a vertical and a horizontal pass; `pass` picks the one timed.
void RunEffect(benchmark::State& state, int id) {
    const bool worst = state.range(0) != 0;
    const int pass = static_cast<int>(state.range(1));
    Harness h;
    effectkit::BuildTables();
    effectkit::ResetKit();
    for (int i = 0; i < analysis::SoundRingSize; ++i) {
        const int16_t typical = int16_t((i % 64 < 32 ? 1 : -1) * (i % 32) * 400);
        analysis::SoundRing[i].store(worst ? int16_t(i % 2 ? 32767 : -32767) : typical);
    }
    std::vector<float> spectrum(512, worst ? 1.0f : 0.3f);
    analysis::Spectrum = spectrum.data();
    for (int t = 0; t < 5; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * (t + 7) | 0x0821);
    show::SlideEffect[0] = 0;
    for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xFFE0 >> k);
    playback::CurrentSlide = 0;
    SetUp(id, worst);
    catalogue::EffectInitTable[id]();
    // One frame first: a first frame may rebuild a cached wave map or table; the timed frames are
    // the steady ones after it.
    catalogue::EffectRenderTable[id]();
    for (auto _ : state) {
        kernels::SmoothFrameToggle = pass;
        catalogue::EffectRenderTable[id]();
    }
    analysis::Spectrum = nullptr;
}

}  // namespace

static void BM_Zoocillo(benchmark::State& state) { RunEffect(state, Zoocillo); }
static void BM_RotoWave(benchmark::State& state) { RunEffect(state, RotoWave); }
static void BM_TexureZoomer(benchmark::State& state) { RunEffect(state, TexureZoomer); }
static void BM_DeeeZoom(benchmark::State& state) { RunEffect(state, DeeeZoom); }
// Arguments: typical (0) or worst case (1); for the smoothing effects, the vertical (0) or the
// horizontal (1) smoothing pass.
BENCHMARK(BM_Zoocillo)->ArgNames({"worst", "pass"})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotoWave)->ArgNames({"worst", "pass"})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexureZoomer)->ArgNames({"worst", "pass"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeeeZoom)->ArgNames({"worst", "pass"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
