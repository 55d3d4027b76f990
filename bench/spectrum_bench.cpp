#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/particles.h"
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

constexpr int FourState = 7, Transitive = 8, Spectrum3D = 10, Spectros = 13, SinusBob = 15, VideoMix = 23;

// "ZoomType" 170 picks wave kind 4, the polar warp whose scattered reads cost the most; 4 State's
// "Zoom" reaches the same kind (Zoom 5) at 212.
constexpr int CostliestZoomType = 170, CostliestRemap4State = 212;
// The dearest choices measured: Transitive's Mode 7 (two smoothing passes, dearer than a remap and
// one pass), VideoMix's Effect 5 with one-pixel mosaic blocks (operation 3 on every pixel, plus
// the block bookkeeping).
constexpr int TransitiveMode = 224, VideoMixOperation = 128;

// One frame of effect `id` after its select hook, with patterned textures and backgrounds.
// Typical: a loud sine in the sample ring, most of the spectrum, every parameter at 160 (Scale 5).
// Worst: a sample ring swinging between the extremes sample by sample, the whole spectrum loud and
// the costliest values, found by measuring the candidates: the largest sprites centred and
// blended (the "Black" switches off, half transparent), every bar, flash and smoothing pass on,
// the costliest wave map and, for VideoMix, four smoothing and four remap passes and the dearest
// mixing operation.
void RunEffect(benchmark::State& state, int id) {
    const bool worst = state.range(0) != 0;
    Harness h;
    effectkit::BuildTables();
    effectkit::ResetKit();
    particles::Reset();
    for (int i = 0; i < analysis::SoundRingSize; ++i) {
        const int16_t typical = int16_t((i % 64 < 32 ? 1 : -1) * (i % 32) * 900);
        analysis::SoundRing[i].store(worst ? int16_t(i % 2 ? 32767 : -32767) : typical);
    }
    std::vector<float> spectrum(512, worst ? 1.0f : 0.8f);
    analysis::Spectrum = spectrum.data();
    std::vector<uint16_t> frame(640 * 480, 0x4208);
    uint16_t* const saved = screen::FramePixels;
    screen::FramePixels = frame.data();
    for (int t = 0; t < 5; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * (t + 7) | 0x0821);
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3) | 0x0841);
    show::SlideEffect[0] = 0;
    for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xFFE0 >> k);
    playback::CurrentSlide = 0;
    for (int i = 0; i < show::ParamCount; ++i) {
        show::ParamValue[0][i] = 160;
        show::ParamScale[0][i] = 5;
    }
    const auto set = [](int p, int v, int scale = 5) { show::ParamValue[0][p] = v, show::ParamScale[0][p] = scale; };
    if (worst) {
        switch (id) {
            case Spectros:
                set(1, 255), set(2, 255);     // the beat flash and the smoothing
                set(3, 208), set(4, 208);     // the sprite centred...
                set(5, 255);                  // ...1024 pixels wide, covering the frame
                set(7, 128), set(8, 0);       // half transparent, blended
                break;
            case SinusBob:
                set(1, 255), set(2, 0);       // the beat flash; the sprite blended
                break;
            case Spectrum3D:
                set(0, 255), set(1, 255);     // the tallest spiral; smoothing instead of a clear
                set(3, 255), set(5, 255);     // the widest spiral, the particles at their farthest
                set(6, 255, 7);               // the sprite 508 pixels wide...
                set(7, 128), set(8, 128);     // ...centred
                set(10, 128), set(11, 0);     // half transparent, blended
                break;
            case FourState:
                for (int p = 0; p < 4; ++p) set(p, 255, 7);   // four sprites of 1020 pixels
                for (int p = 8; p < 12; ++p) set(p, 128);     // half transparent
                for (int p = 12; p < 20; ++p) set(p, 128);    // centred
                set(20, 64);                  // the trace, over the sprites
                set(21, CostliestRemap4State); // gather through the polar warp
                set(22, 255), set(23, 255);   // smoothing; background 0 copied
                break;
            case Transitive:
                set(0, TransitiveMode);       // the base kept, two smoothing passes after
                for (int p = 1; p <= 12; ++p) set(p, 128);  // both pictures whole...
                set(13, 0), set(14, 0);       // ...on every row
                set(17, 208), set(18, 208);   // the sprite centred...
                set(19, 255, 7);              // ...1020 pixels wide
                set(21, 128), set(22, 0);     // half transparent, blended
                break;
            case VideoMix:
                set(0, 255, 7), set(1, 255, 7);  // four smoothing and four gather passes
                set(2, 0);                    // A copied every frame
                set(15, VideoMixOperation);
                set(19, 0);                   // no clear
                set(21, CostliestZoomType);
                break;
        }
    } else if (id == VideoMix) {
        // Typical: one smoothing and one remap pass and the cross-fade (Effect 1); A copied every
        // frame (Wait 0), no clear.
        set(0, 20), set(1, 129), set(2, 0), set(15, 26), set(19, 0);
    }
    catalogue::EffectInitTable[id]();
    // One frame first: a first frame may rebuild a cached wave map or table; the timed frames are
    // the steady ones after it.
    catalogue::EffectRenderTable[id]();
    for (auto _ : state) catalogue::EffectRenderTable[id]();
    screen::FramePixels = saved;
    analysis::Spectrum = nullptr;
}

}  // namespace

static void BM_Spectros(benchmark::State& state) { RunEffect(state, Spectros); }
static void BM_SinusBob(benchmark::State& state) { RunEffect(state, SinusBob); }
static void BM_Spectrum3D(benchmark::State& state) { RunEffect(state, Spectrum3D); }
static void BM_FourState(benchmark::State& state) { RunEffect(state, FourState); }
static void BM_Transitive(benchmark::State& state) { RunEffect(state, Transitive); }
static void BM_VideoMix(benchmark::State& state) { RunEffect(state, VideoMix); }
// Argument: typical parameters (0) or the worst case (1).
BENCHMARK(BM_Spectros)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SinusBob)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spectrum3D)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourState)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transitive)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoMix)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
