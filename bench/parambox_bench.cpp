#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>

#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "harness.h"
#include "panel/meters.h"
#include "panel/pagestate.h"
#include "panel/parambox.h"
#include "panel/status.h"
#include "platform/text/text.h"
#include "program/mainloop.h"

namespace {

// A loud spectrum and a full sample ring, so every bar, level block and trace is drawn.
struct LoudSound {
    LoudSound() : ring(std::make_unique<std::atomic<int16_t>[]>(4096 + 16)) {
        for (int i = 0; i < 512; ++i) spectrum[i] = 0.5f / (1 + i / 64.0f);
        for (int i = 0; i < 4096 + 16; ++i) ring[i] = int16_t(20000 * std::sin(i * 0.05));
        analysis::Spectrum = spectrum;
        analysis::SoundRing = ring.get();
        analysis::SoundRingSize = 4096 + 16;
        analysis::SensorLevels.BassLevel = 60;
        analysis::SensorLevels.MediumLevel = 40;
        analysis::SensorLevels.TrebleLevel = 20;
    }
    ~LoudSound() {
        analysis::Spectrum = nullptr;
        analysis::SoundRing = nullptr;
        analysis::SoundRingSize = 0;
    }
    float spectrum[512];
    std::unique_ptr<std::atomic<int16_t>[]> ring;
};

}  // namespace

// One main-loop pass with the Parambox open: the paused preview frame, the page with its 25
// controls, five sequence graphs, the column meters of two Frequency and two Oscillo parameters,
// and the texts.
static void BM_ParamboxPass(benchmark::State& state) {
    Harness h;
    platform::text::UseReal();
    h.Start();
    for (int s = 0; s < show::SlideCount; ++s) show::SlideEffect[s] = 0;
    ui::PendingCommand = 'E';
    h.RunUntilPanelOpen();
    if (!panel::ParamboxControlsCreated) panel::CreateParamboxControls();
    LoudSound sound;
    for (int p = 0; p < 4; ++p) show::ParamSensor[0][p] = p % 2 ? show::Oscillo : show::Frequency;
    for (int p = 0; p < show::ParamCount; ++p)
        for (int k = 0; k < show::SequenceSteps; ++k) show::ParamSequence[0][p][k] = uint8_t(k * 3);
    for (auto _ : state) {
        mainloop::RunPass();
        analysis::Spectrum = sound.spectrum;  // the pass's sound analysis may drop it
    }
}
BENCHMARK(BM_ParamboxPass);

// The sequencer page's status line, help box and large meters alone.
static void BM_PanelStatus(benchmark::State& state) {
    Harness h;
    platform::text::UseReal();
    h.Start();
    LoudSound sound;
    for (int s = 0; s < show::SlideCount; ++s) show::SlideDuration[s] = 100 + s;
    panel::HelpShown = 1;
    for (auto _ : state) panel::DrawPanelStatus();
}
BENCHMARK(BM_PanelStatus);
