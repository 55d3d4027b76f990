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
#include "engine/startup.h"
#include "harness.h"

namespace {

// One frame of effect `id` after its select hook, with a sample ring of a loud sine, a full
// spectrum and photographic textures. `worst` sets every parameter to its costliest value: the
// largest sprites, every trace, the widest and tallest traces.
void RunEffect(benchmark::State& state, int id, bool worst) {
    Harness h;
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
    tables::BuildDivRows(0, 639, 255);
    labels::Reset();
    remap::Reset();
    kernels::Reset();
    raster::Reset();
    BuildWaveMap(remap::ZoomWaveKind);
    analysis::CreateSoundTap();
    for (int i = 0; i < analysis::SoundRingSize; ++i)
        analysis::SoundRing[i].store(int16_t((i % 64 < 32 ? 1 : -1) * (i % 32) * 900));
    std::vector<float> spectrum(512, 0.8f);
    analysis::Spectrum = spectrum.data();
    for (int t = 0; t < 5; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * (t + 7) | 0x0821);
    show::SlideEffect[0] = 0;
    for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xFFE0 >> k);
    playback::CurrentSlide = 0;
    for (int i = 0; i < show::ParamCount; ++i) {
        show::ParamValue[0][i] = worst ? 255 : 160;
        show::ParamScale[0][i] = worst ? 7 : 5;
    }
    if (worst) {
        show::ParamValue[0][11] = id == 4 ? 0 : 255;  // RotoWave: an opaque sprite
        show::ParamValue[0][2] = show::ParamValue[0][3] = 128;  // sprites centred
    }
    catalogue::EffectInitTable[id]();
    for (auto _ : state) catalogue::EffectRenderTable[id]();
    analysis::Spectrum = nullptr;
}

}  // namespace

static void BM_Zoocillo(benchmark::State& state) { RunEffect(state, 1, state.range(0) != 0); }
static void BM_RotoWave(benchmark::State& state) { RunEffect(state, 4, state.range(0) != 0); }
static void BM_TexureZoomer(benchmark::State& state) { RunEffect(state, 5, state.range(0) != 0); }
static void BM_DeeeZoom(benchmark::State& state) { RunEffect(state, 11, state.range(0) != 0); }
// Argument 0: typical parameters; 1: the worst case.
BENCHMARK(BM_Zoocillo)->Arg(0)->Arg(1);
BENCHMARK(BM_RotoWave)->Arg(0)->Arg(1);
BENCHMARK(BM_TexureZoomer)->Arg(0)->Arg(1);
BENCHMARK(BM_DeeeZoom)->Arg(0)->Arg(1);
