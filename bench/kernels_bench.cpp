/*
 * Times the frame kernels: remaps, smoothing, backbump shading, RotoWave, beat flash, scopes,
 * spectrum bars and noise overlays. All of them share one Stage, built on first use, holding the
 * tables, pictures, sound ring and spectrum the kernels read. RunPerPixel points
 * screen::FramePixels at the stage's frame, times the loop with its own clock and reports
 * nanoseconds per pixel. For kernels that draw only part of the frame, PixelsWritten first runs
 * the draw once on a marked frame to count the pixels it touches.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "platform/random/random.h"

namespace {

// 640 * 480 = 307,200 pixels, one 16-bit value each.
constexpr int Pixels = 640 * 480;

// Pictures with detail everywhere, a light map of soft rings, a loud sine in the sample ring and
// a spectrum that falls off with frequency.
struct Stage {
    Stage() : frame(Pixels), spectrum(512) {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
        // sin * 127 + 128 keeps each channel between 1 and 255, and (u + v) / 2 keeps blue between
        // 0 and 255.
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                const int i = u * 256 + v;
                const double a = std::sin(u * 0.05) * 127 + 128, b = std::cos(v * 0.07) * 127 + 128;
                banks::TextureImages[0][i] = uint16_t(tables::PackRgb565(int(a), int(b), (u + v) / 2));
                // The light level is sin * 12 + 16, so it runs from 4 to 28.
                banks::LightMaps[0][i] = uint16_t(int(std::sin(std::hypot(u - 128.0, v - 128.0) * 0.1) * 12 + 16));
            }
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // The red ramp reaches 255 at x = 639 (639 * 255 / 639), and the green ramp
                // reaches 255 at y = 479.
                const int32_t gradient = tables::PackRgb565(x * 255 / 639, y * 255 / 479, 96);
                banks::BackgroundImages[0][y * 640 + x] = uint16_t(gradient);
                // sin * cos lies in [-1, 1], so the grey level h runs from 8 to 248.
                const double h = std::sin(x * 0.03) * std::cos(y * 0.04) * 120 + 128;
                banks::BackgroundImages[1][y * 640 + x] = uint16_t(tables::PackRgb565(int(h), int(h), int(h)));
            }
        // The current slide's second background name matches the relief picture placed in
        // BackgroundImages[1].
        std::strcpy(show::SlideBackgroundNames[playback::CurrentSlide][1], "Background\\relief.jpg");
        // The tap is created before the loop below writes SoundRing up to SoundRingSize.
        analysis::CreateSoundTap();
        for (int i = 0; i < analysis::SoundRingSize; ++i)
            analysis::SoundRing[i].store(int16_t(std::sin(i * 0.02) * 30000));
        // The spectrum falls from 3.0 at bin 0 to 1.5 at bin 20 and about 0.11 at bin 511.
        for (int i = 0; i < 512; ++i) spectrum[i] = float(3.0 / (1 + i * 0.05));
        ResetFrame();
    }
    void ResetFrame() {
        // Restores the gradient, so a benchmark can start from the same picture whatever earlier
        // ones drew.
        for (int i = 0; i < Pixels; ++i) frame[i] = banks::BackgroundImages[0][i];
    }
    std::vector<uint16_t> frame;
    std::vector<float> spectrum;
};

// The stage is built once per process and shared, so settings one benchmark leaves, such as
// ScopeSettings, are still there for the next.
Stage& TheStage() {
    static Stage stage;
    return stage;
}

// Runs `draw` as the benchmark's body on the stage's frame and reports the time per pixel of
// `pixels` pixels.
template <typename Draw>
void RunPerPixel(benchmark::State& state, int64_t pixels, Draw draw) {
    Stage& stage = TheStage();
    uint16_t* saved = screen::FramePixels;
    screen::FramePixels = stage.frame.data();
    // The wall time covers the whole loop. For example, 1000 iterations of 307,200 pixels taking
    // 614.4 ms give 2 ns per pixel.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["pixels"] = double(pixels);
    // A draw that writes no pixels reports 0, which avoids a division by zero.
    state.counters["ns_per_pixel"] = pixels > 0 ? ns / double(state.iterations()) / double(pixels) : 0;
    // The saved pointer is put back, so code after the benchmark draws to its own frame again.
    screen::FramePixels = saved;
}

// The pixels one run of `draw` writes, counted on a frame of a value no drawing produces.
template <typename Draw>
int64_t PixelsWritten(Draw draw) {
    // Builds the stage first, so its tables and data exist before the single draw onto the probe.
    TheStage();
    std::vector<uint16_t> probe(Pixels, 0x0821);
    uint16_t* saved = screen::FramePixels;
    screen::FramePixels = probe.data();
    // This untimed draw also leaves behind any state changes the draw makes, before RunPerPixel
    // starts timing.
    draw();
    screen::FramePixels = saved;
    int64_t pixels = 0;
    for (uint16_t p : probe) pixels += p != 0x0821;
    return pixels;
}

}  // namespace

// Gather and scatter through the start-up zoom (6) and a polar warp (3).
static void BM_GatherRemap(benchmark::State& state) {
    TheStage();
    // The wave map is built outside the timed loop, so only the remap itself is measured.
    BuildWaveMap(int32_t(state.range(0)));
    RunPerPixel(state, Pixels, GatherRemap);
}
BENCHMARK(BM_GatherRemap)->Arg(6)->Arg(3)->Unit(benchmark::kMicrosecond);

static void BM_ScatterRemap(benchmark::State& state) {
    TheStage();
    BuildWaveMap(int32_t(state.range(0)));
    RunPerPixel(state, Pixels, ScatterRemap);
}
BENCHMARK(BM_ScatterRemap)->Arg(6)->Arg(3)->Unit(benchmark::kMicrosecond);

// One smoothing pass: 0 vertical, 1 horizontal.
static void BM_SmoothFrame(benchmark::State& state) {
    // Each smoothing run starts from the gradient, not from whatever an earlier benchmark left in
    // the frame.
    TheStage().ResetFrame();
    const int32_t toggle = int32_t(state.range(0));
    state.SetLabel(toggle ? "horizontal" : "vertical");
    RunPerPixel(state, Pixels, [toggle] {
        // The toggle is set before every call, so each iteration smooths in the same direction
        // whatever value a call leaves in it.
        kernels::SmoothFrameToggle = toggle;
        SmoothFrame();
    });
}
BENCHMARK(BM_SmoothFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Backbump shading with its heights cached, as every frame after the first.
static void BM_ShadeBackbump(benchmark::State& state) {
    TheStage();
    // This untimed first call does the work the later cached calls skip.
    ShadeBackbump(30, -20, 1.5f, 0);
    // The count is two rows fewer than the frame: 305,920 pixels.
    RunPerPixel(state, 478 * 640, [] { ShadeBackbump(30, -20, 1.5f, 0); });
}
BENCHMARK(BM_ShadeBackbump)->Unit(benchmark::kMicrosecond);

// RotoWave with every wave, ripple and shade at work, turning and scrolling.
static void BM_RenderRotoWave(benchmark::State& state) {
    TheStage();
    RunPerPixel(state, Pixels, [] {
        RenderRotoWave(0, 1.7f, 1, 12.0f, 1, 9.0f, 3, 20.0f, 40.0f, 2, 15.0f, 30.0f, 0.7f, 2, -1);
    });
}
BENCHMARK(BM_RenderRotoWave)->Unit(benchmark::kMicrosecond);

static void BM_DrawBeatFlash(benchmark::State& state) {
    TheStage();
    RunPerPixel(state, 2 * 40 * 640, [] {
        // Set before every call, so each iteration draws the same flash.
        analysis::BeatFlash = {31, 63, 31, 0};
        DrawBeatFlash();
    });
}
BENCHMARK(BM_DrawBeatFlash)->Unit(benchmark::kMicrosecond);

static void BM_DrawScope(benchmark::State& state) {
    TheStage();
    // White differs from the probe's marker value, so every scope pixel drawn is counted.
    analysis::ScopeSettings.ScopeColor = 0xFFFF;
    RunPerPixel(state, PixelsWritten(DrawScope), DrawScope);
}
BENCHMARK(BM_DrawScope)->Unit(benchmark::kMicrosecond);

static void BM_DrawRotatedScope(benchmark::State& state) {
    TheStage();
    analysis::ScopeSettings.ScopeColor = 0xFFFF;
    analysis::ScopeSettings.ScopeAngle = 30;
    RunPerPixel(state, PixelsWritten(DrawRotatedScope), DrawRotatedScope);
}
BENCHMARK(BM_DrawRotatedScope)->Unit(benchmark::kMicrosecond);

// 512 bars two pixels wide, mirrored, the bottom cleared first.
static void BM_DrawSpectrumBars(benchmark::State& state) {
    Stage& stage = TheStage();
    analysis::Spectrum = stage.spectrum.data();
    analysis::ScopeSettings.Mirror = 1;
    analysis::ScopeSettings.DoubleWidth = 1;
    analysis::ScopeSettings.BarsClearBottom = 1;
    const auto draw = [] {
        // The peaks are cleared on every call, so each draw starts with none held.
        std::memset(analysis::SpectrumPeaks, 0, sizeof analysis::SpectrumPeaks);
        DrawSpectrumBars();
    };
    RunPerPixel(state, PixelsWritten(draw), draw);
    // Cleared so nothing after this benchmark reads the stage's spectrum through the global.
    analysis::Spectrum = nullptr;
}
BENCHMARK(BM_DrawSpectrumBars)->Unit(benchmark::kMicrosecond);

// Each noise kind at the largest amount an effect asks for (5000 scaled by 4), drawn every call.
static void BM_DrawRandomOverlay(benchmark::State& state) {
    TheStage();
    const int32_t kind = int32_t(state.range(0));
    // Seven labels, one for each kind that DenseRange(0, 6) runs.
    const char* names[] = {"dots", "dust", "lines H", "picture dots", "lines V", "picture lines H", "picture lines V"};
    state.SetLabel(names[kind]);
    const auto draw = [kind] {
        // Reseeding makes each iteration draw the same noise that PixelsWritten counted.
        platform::random::Seed(77);
        DrawRandomOverlay(kind, 100, 20000, 0, 0xFFE0);
    };
    RunPerPixel(state, PixelsWritten(draw), draw);
}
BENCHMARK(BM_DrawRandomOverlay)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
