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

// One frame of effect `id` after its select hook, with a sample ring of a loud sine, a full
// spectrum, patterned textures and backgrounds. `worst` sets the parameters to their costliest
// values: the largest sprites, centred; whole pictures on every row; every smoothing and remap
// pass; for VideoMix the costliest mixing operation (4: two blends and a mask a pixel).
void RunEffect(benchmark::State& state, int id, bool worst) {
    Harness h;
    effectkit::BuildTables();
    effectkit::ResetKit();
    particles::Reset();
    for (int i = 0; i < analysis::SoundRingSize; ++i)
        analysis::SoundRing[i].store(int16_t((i % 64 < 32 ? 1 : -1) * (i % 32) * 900));
    std::vector<float> spectrum(512, 0.8f);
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
        show::ParamValue[0][i] = worst ? 255 : 160;
        show::ParamScale[0][i] = worst ? 7 : 5;
    }
    const auto set = [](int p, int v) { show::ParamValue[0][p] = v; };
    if (worst) {
        // Sprites centred, so the largest of them cover the frame rather than fall off it.
        if (id == Spectros) set(3, 208), set(4, 208);
        if (id == Spectrum3D) set(7, 128), set(8, 128);
        if (id == FourState)
            for (int p = 12; p < 20; ++p) set(p, 128);
        // Transitive: both pictures whole on every row, a remap and a smoothing pass after.
        if (id == Transitive) {
            set(0, 192);
            for (int p = 1; p <= 12; ++p) set(p, 128);
            set(13, 0), set(14, 0), set(17, 208), set(18, 208);
        }
    }
    if (id == VideoMix) {
        // Typical: one smoothing and one remap pass and the cross-fade (Effect 1); worst: four of
        // each and Effect 4. A copied every frame (Wait 0), no clear.
        if (!worst) set(0, 20), set(1, 129);
        set(2, 0);
        set(15, worst ? 102 : 26);
        set(19, 0);
    }
    catalogue::EffectInitTable[id]();
    for (auto _ : state) catalogue::EffectRenderTable[id]();
    screen::FramePixels = saved;
    analysis::Spectrum = nullptr;
}

}  // namespace

static void BM_Spectros(benchmark::State& state) { RunEffect(state, Spectros, state.range(0) != 0); }
static void BM_SinusBob(benchmark::State& state) { RunEffect(state, SinusBob, state.range(0) != 0); }
static void BM_Spectrum3D(benchmark::State& state) { RunEffect(state, Spectrum3D, state.range(0) != 0); }
static void BM_FourState(benchmark::State& state) { RunEffect(state, FourState, state.range(0) != 0); }
static void BM_Transitive(benchmark::State& state) { RunEffect(state, Transitive, state.range(0) != 0); }
static void BM_VideoMix(benchmark::State& state) { RunEffect(state, VideoMix, state.range(0) != 0); }
// Argument 0: typical parameters; 1: the worst case.
BENCHMARK(BM_Spectros)->Arg(0)->Arg(1);
BENCHMARK(BM_SinusBob)->Arg(0)->Arg(1);
BENCHMARK(BM_Spectrum3D)->Arg(0)->Arg(1);
BENCHMARK(BM_FourState)->Arg(0)->Arg(1);
BENCHMARK(BM_Transitive)->Arg(0)->Arg(1);
BENCHMARK(BM_VideoMix)->Arg(0)->Arg(1);
