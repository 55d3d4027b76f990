#include <benchmark/benchmark.h>

#include "engine/show.h"
#include "harness.h"
#include "panel/panel.h"
#include "platform/input/input.h"

// One pass of the sequencer page once its windows are drawn: the input pass with the pointer
// over the Sequencer Line, then the drawing pass (the preview frame of a zoom effect, the page
// copy, lamps and tab icons).
static void BM_SequencerPagePass(benchmark::State& state) {
    Harness h;
    h.Start();
    for (int s = 0; s < show::SlideCount; ++s) {
        show::SlideEffect[s] = static_cast<int32_t>(state.range(0));
        show::SlideDuration[s] = 4000;
    }
    h.RunUntilPanelOpen().RunPasses(3);
    h.Mouse(200, 360);
    platform::input::Poll();
    for (auto _ : state) {
        panel::HandleSequencerPanelMouse();
        panel::DrawPanelPage();
    }
}
// Effect numbers 11 (DeeeZoom) and 1 (Zoocillo).
BENCHMARK(BM_SequencerPagePass)->Arg(11)->Arg(1)->Unit(benchmark::kMillisecond);
