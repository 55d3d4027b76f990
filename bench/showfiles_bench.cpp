/*
 * Times turning the working show into file bytes with PatternBytes and parsing them back with
 * ReadPatternBytes, each on a fresh or a full show picked by the benchmark argument. Both helpers
 * below set the show's global tables before the timed loop. The read benchmark serializes once,
 * outside the timing, and parses that same buffer on every iteration.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/show.h"
#include "engine/showfiles.h"
#include "engine/textline.h"

// The working show is written at every panel page change and read at every opening of the
// Parambox: a fresh show (the smallest file) and a full one (every name, sequence and text set).
namespace {

void FreshShow() {
    show::Reset();
    // Each effect number maps to its value modulo 27, so 30 maps to 3.
    for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
    ResetAllTextPages();
    for (int s = 0; s < show::SlideCount; ++s) show::SlideEffect[s] = show::EmptySlide;
}

void FullShow() {
    FreshShow();
    // Writes NameBytes - 1 'n' characters into every name of every slide; the last byte of each
    // name keeps what Reset left there.
    auto fill = [](auto& table) {
        for (int s = 0; s < show::SlideCount; ++s)
            for (show::Name& name : table[s]) std::memset(name, 'n', show::NameBytes - 1);
    };
    fill(show::SlideTextureNames), fill(show::SlideBackgroundNames), fill(show::SlideLightNames);
    fill(show::SlideBumpNames), fill(show::SlideRawNames), fill(show::SlideTextureMovieNames);
    fill(show::SlideBackgroundMovieNames), fill(show::SlideObjectNames);
    // Every byte of both sequences becomes 1.
    std::memset(show::ParamSequence, 1, sizeof show::ParamSequence);
    std::memset(show::ReserveSequence, 1, sizeof show::ReserveSequence);
    for (int s = 0; s < show::SlideCount; ++s)
        for (TextLine& line : show::SlideTexts[s]) line.Text[0] = 'x';
}

void BM_WritePatternBytes(benchmark::State& state) {
    state.range(0) ? FullShow() : FreshShow();
    for (auto _ : state) benchmark::DoNotOptimize(PatternBytes());
    // Calls PatternBytes once more after the loop only to get the size, which holds only if the
    // show is the same size on every call.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PatternBytes().size()));
}
BENCHMARK(BM_WritePatternBytes)->Arg(0)->Arg(1);

void BM_ReadPatternBytes(benchmark::State& state) {
    state.range(0) ? FullShow() : FreshShow();
    const std::vector<uint8_t> bytes = PatternBytes();
    // Each read overwrites the show with the content it already holds, so every iteration parses
    // the same input.
    for (auto _ : state) ReadPatternBytes(bytes.data(), bytes.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadPatternBytes)->Arg(0)->Arg(1);

}  // namespace
