/*
 * Times frames of six spectrum-driven effects. Each one runs twice, with typical (0) and
 * worst-case (1) parameters. StartSpectrumEffect builds the run for the given effect id and case,
 * and TimeFrames times its frames. All results are reported in microseconds.
 */
#include <benchmark/benchmark.h>

#include "effectbench.h"

using namespace effectruns;

namespace {

// Argument: typical parameters (0) or the worst case (1).
void TimeSpectrumEffect(benchmark::State& state, int id) {
    // Any nonzero first argument selects the worst case.
    TimeFrames(state, StartSpectrumEffect(id, state.range(0) != 0));
}

}  // namespace

static void BM_Spectros(benchmark::State& state) { TimeSpectrumEffect(state, Spectros); }
static void BM_SinusBob(benchmark::State& state) { TimeSpectrumEffect(state, SinusBob); }
static void BM_Spectrum3D(benchmark::State& state) { TimeSpectrumEffect(state, Spectrum3D); }
static void BM_FourState(benchmark::State& state) { TimeSpectrumEffect(state, FourState); }
static void BM_Transitive(benchmark::State& state) { TimeSpectrumEffect(state, Transitive); }
static void BM_VideoMix(benchmark::State& state) { TimeSpectrumEffect(state, VideoMix); }
BENCHMARK(BM_Spectros)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SinusBob)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spectrum3D)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourState)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transitive)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoMix)->ArgNames({"worst"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
