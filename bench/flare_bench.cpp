#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/kit.h"
#include "effects/kit/colortables.h"
#include "effects/kit/flare.h"
#include "effects/kit/lanes.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace {

// The flare over a noisy frame of its own, from the start-up state.
std::vector<uint16_t>& Frame() {
    static std::vector<uint16_t> frame = [] {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        InitLensFlare();
        std::vector<uint16_t> pixels(640 * 480);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 2654435761u >> 16);
        return pixels;
    }();
    return frame;
}

}  // namespace

// "Nova"'s dearest flare (step 1, the largest glow at Scale 7 in the middle, 11 elements, rays
// of type 0) with the lit corners worked in AVX2 lanes (1) or in the baseline ones (0).
// Arguments: lane width, ray type.
static void BM_FlareLanes(benchmark::State& state) {
    uint16_t* saved = screen::FramePixels;
    screen::FramePixels = Frame().data();
    flare::Reset();
    playback::FrameStep = 1.0f;
    const lanes::Form form = state.range(0) != 0 ? lanes::Form::Avx2 : lanes::Form::Portable;
    if (lanes::Use(form) != form) {
        lanes::Reset();
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const int32_t ray = int32_t(state.range(1));
    for (auto _ : state) {
        ++playback::SlideTicks;
        RenderLensFlare(1, 0, 0, 4096, 1, ray, 11);
        benchmark::ClobberMemory();
    }
    lanes::Reset();
    screen::FramePixels = saved;
}
BENCHMARK(BM_FlareLanes)->Args({1, 0})->Args({0, 0})->Args({1, 3})->Args({0, 3})->Unit(benchmark::kMicrosecond);
