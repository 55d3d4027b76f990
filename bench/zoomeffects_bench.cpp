#include <benchmark/benchmark.h>

#include "effectbench.h"
#include "effects/kit/kernels.h"

using namespace effectruns;

namespace {

// The effects that end with SmoothFrame alternate between a vertical and a horizontal pass;
// `pass` picks the one timed.
void TimeZoomEffect(benchmark::State& state, int id) {
    const std::unique_ptr<EffectRun> run = StartZoomEffect(id, state.range(0) != 0);
    const int pass = static_cast<int>(state.range(1));
    for (auto _ : state) {
        kernels::SmoothFrameToggle = pass;
        run->Frame();
    }
}

}  // namespace

static void BM_Zoocillo(benchmark::State& state) { TimeZoomEffect(state, Zoocillo); }
static void BM_RotoWave(benchmark::State& state) { TimeZoomEffect(state, RotoWave); }
static void BM_TexureZoomer(benchmark::State& state) { TimeZoomEffect(state, TexureZoomer); }
static void BM_DeeeZoom(benchmark::State& state) { TimeZoomEffect(state, DeeeZoom); }
// Arguments: typical (0) or worst case (1); for the smoothing effects, the vertical (0) or the
// horizontal (1) smoothing pass.
BENCHMARK(BM_Zoocillo)->ArgNames({"worst", "pass"})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotoWave)->ArgNames({"worst", "pass"})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexureZoomer)->ArgNames({"worst", "pass"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeeeZoom)->ArgNames({"worst", "pass"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
