/*
 * Times one UpdateParamModulation pass over slide 0's 24 parameters. All show, playback,
 * modulation and analysis state is reset first, and each parameter gets a different sensor mode,
 * speed, link mix and sequence. The sensor levels are fixed, and the mouse x moves on every pass.
 */
#include <benchmark/benchmark.h>

#include "engine/modulation.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

// One modulation pass over 24 busy parameters: every sensor mode, smoothing, gravity, mouse and
// synchro links in use.
static void BM_ModulationPass(benchmark::State& state) {
    show::Reset();
    playback::Reset();
    modulation::Reset();
    analysis::Reset();
    // Effect numbers map cyclically onto 0 to 26.
    for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
    show::SlideEffect[0] = 0;
    namespace L = show::LinkBits;
    const int32_t links[] = {L::Smooth, L::PingPong | L::Mul2, L::Div10 | L::GenA, L::SyncA | L::Inverse,
                             L::MouseX, L::MouseBt1 | L::PlayOnce, L::Div2 | L::GenB, L::SyncB | L::SyncA};
    for (int i = 0; i < 24; ++i) {
        show::ParamSensor[0][i] = i % show::SensorModeCount;
        show::ParamSpeed[0][i] = 3 + i % 4;
        show::ParamLink[0][i] = links[i % 8];
        // k * 7 + i wraps past 255 in the uint8_t cast.
        for (int k = 0; k < show::SequenceSteps; ++k) show::ParamSequence[0][i][k] = static_cast<uint8_t>(k * 7 + i);
    }
    analysis::SensorLevels.BassLevel = 120;
    analysis::SensorLevels.MediumLevel = 60;
    analysis::SensorLevels.TrebleLevel = 30;
    int frame = 0;
    for (auto _ : state) {
        // Steps by 7 modulo 640: 0, 7, ..., 637, then 4.
        ui::MouseX = (frame++ * 7) % 640;
        UpdateParamModulation(0);
        // Reading the last parameter's value keeps the pass from being optimised away.
        benchmark::DoNotOptimize(show::ParamValue[0][23]);
    }
}
BENCHMARK(BM_ModulationPass);
