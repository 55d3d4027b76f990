#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/digitalclock.h"
#include "effects/effects.h"
#include "effects/kit.h"
#include "effects/kit/colortables.h"
#include "effects/kit/flare.h"
#include "effects/kit/morph.h"
#include "effects/kit/rendertables.h"
#include "effects/morpheus.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "platform/clock/clock.h"

namespace {

constexpr int Pixels = 640 * 480;
constexpr int NovaId = 6, MorpheusId = 17, BackbumpId = 24, DigitalClockId = 26;
// "Backbump"'s dearest light distance measured: nearer lights push every light-map read against
// the map's edge, where the reads fall on a few texels.
constexpr int BackbumpDist = 180;

// Two backgrounds with detail everywhere, a relief, soft light rings, two textures; the tables
// start-up builds, the lens flare's included.
struct Stage {
    Stage() : frame(Pixels) {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
        InitLensFlare();
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                banks::BackgroundImages[0][y * 640 + x] = uint16_t(tables::PackRgb565(x * 255 / 639, y * 255 / 479, 96));
                const double h = std::sin(x * 0.03) * std::cos(y * 0.04) * 120 + 128;
                banks::BackgroundImages[1][y * 640 + x] = uint16_t(tables::PackRgb565(int(h), int(h) / 2, 255 - int(h)));
            }
        for (int i = 0; i < banks::TexturePixels; ++i) {
            banks::LightMaps[0][i] = uint16_t(int(std::sin(std::hypot(i / 256 - 128.0, i % 256 - 128.0) * 0.1) * 12 + 16));
            banks::TextureImages[0][i] = uint16_t(0x0821 + i * 5);
            banks::TextureImages[1][i] = uint16_t(0x1042 + i * 3);
        }
        std::strcpy(show::SlideBackgroundNames[0][1], "Background\\relief.jpg");
        analysis::CreateSoundTap();
        platform::clock::UseManual(0);
        screen::FramePixels = frame.data();
        playback::CurrentSlide = playback::TextSlide = 0;
        playback::FrameStep = 1.0f;
    }
    std::vector<uint16_t> frame;
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

void Params(const std::vector<std::pair<int, int>>& values, int scale = 5) {
    for (int i = 0; i < show::ParamCount; ++i) {
        show::ParamValue[0][i] = 128;
        show::ParamScale[0][i] = scale;
    }
    for (auto [p, v] : values) show::ParamValue[0][p] = v;
}

void RunEffect(benchmark::State& state, int id) {
    catalogue::EffectInitTable[id]();
    // One frame first: a first frame may take a cached relief or table; the timed frames are the
    // steady ones after it.
    catalogue::EffectRenderTable[id]();
    for (auto _ : state) {
        catalogue::EffectRenderTable[id]();
        benchmark::ClobberMemory();
    }
    catalogue::EffectLeaveTable[id]();
}

}  // namespace

// The flare kernel alone over the frame as it stands, light placed by position mode 1.
// Arguments: block step, size, elements, ray type.
static void BM_RenderLensFlare(benchmark::State& state) {
    TheStage();
    flare::Reset();
    const int32_t step = int32_t(state.range(0)), size = int32_t(state.range(1));
    const int32_t elements = int32_t(state.range(2)), ray = int32_t(state.range(3));
    for (auto _ : state) {
        RenderLensFlare(1, 60, 20, size, step, ray, elements);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderLensFlare)
    ->Args({1, 1024, 11, 0})   // step 1 at the size "Intens" gives at its top (Scale 5)
    ->Args({1, 2048, 19, 0})
    ->Args({1, 4096, 19, 0})   // the largest size at Scale 7: the sun fills the frame
    ->Args({4, 1024, 11, 0})
    ->Args({8, 4096, 19, 1})
    ->Unit(benchmark::kMicrosecond);

// "Nova" frames: background copy, colour and flare. Typical: step 4, size 514, all elements;
// worst: step 1, the largest glow (Scale 7) in the frame's middle.
static void BM_Nova(benchmark::State& state) {
    TheStage();
    flare::Reset();
    if (state.range(0) == 0)
        Params({{0, 85}, {3, 128}, {8, 128}, {9, 0}, {10, 255}});
    else
        Params({{0, 85}, {1, 128}, {2, 128}, {3, 255}, {8, 0}, {9, 0}, {10, 255}}, 7);
    state.SetLabel(state.range(0) == 0 ? "typical" : "worst");
    RunEffect(state, NovaId);
}
BENCHMARK(BM_Nova)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// "Backbump" frames. Typical: the relief a still picture, its heights taken once; worst: the relief
// a background movie, whose heights are taken again every frame, embossed.
static void BM_Backbump(benchmark::State& state) {
    TheStage();
    const bool worst = state.range(0) != 0;
    if (!worst) Params({{0, 150}, {1, 100}, {2, 160}, {3, 0}});
    else Params({{0, 150}, {1, 100}, {2, BackbumpDist}, {3, 255}});
    std::strcpy(show::SlideBackgroundMovieNames[0][1], worst ? "AnimBack\\relief.avi" : "");
    RunEffect(state, BackbumpId);
    show::SlideBackgroundMovieNames[0][1][0] = '\0';
}
BENCHMARK(BM_Backbump)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// "Morpheus" frames. Arguments: NbrPoint value, Step value, whether a sensor changes the pattern's
// size every frame (each frame rebuilds the records in place).
static void BM_Morpheus(benchmark::State& state) {
    TheStage();
    morph::Reset();
    morpheus::Reset();
    Params({{0, 80}, {1, 10}, {2, 60}, {3, 0}, {5, 0}, {6, 160}, {7, int(state.range(0))}, {8, int(state.range(1))},
            {9, 0}});
    const bool rebuild = state.range(2) != 0;
    catalogue::EffectInitTable[MorpheusId]();
    int frame = 0;
    for (auto _ : state) {
        if (rebuild) show::ParamValue[0][2] = 60 + (++frame & 63);
        catalogue::EffectRenderTable[MorpheusId]();
        benchmark::ClobberMemory();
    }
    catalogue::EffectLeaveTable[MorpheusId]();
}
BENCHMARK(BM_Morpheus)
    ->Args({77, 4, 0})    // typical: 30 percent of the points a frame
    ->Args({255, 0, 0})   // every point every frame
    ->Args({77, 4, 1})    // a sensor on "Param": a rebuild every frame
    ->Unit(benchmark::kMicrosecond);

// "Digital Clock" frames. Typical: the two sprites small in the top-left corner; worst: both 1020
// pixels wide, centred and half transparent (blended).
static void BM_DigitalClock(benchmark::State& state) {
    TheStage();
    digitalclock::Reset();
    if (state.range(0) == 0) {
        Params({{0, 73}, {1, 255}, {2, 255}, {4, 183}, {9, 180}, {15, 140}, {11, 60}, {17, 60}});
    } else {
        Params({{0, 73}, {1, 255}, {2, 255}, {4, 183}, {7, 208}, {8, 208}, {10, 160}, {11, 128}, {12, 0},
                {13, 208}, {14, 208}, {16, 96}, {17, 128}, {18, 0}});
        show::ParamScale[0][9] = show::ParamScale[0][15] = 7;
        show::ParamValue[0][9] = show::ParamValue[0][15] = 255;
    }
    RunEffect(state, DigitalClockId);
}
BENCHMARK(BM_DigitalClock)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
