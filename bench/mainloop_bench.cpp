#include <benchmark/benchmark.h>

#include "engine/screen.h"
#include "engine/show.h"
#include "harness.h"
#include "platform/text/text.h"
#include "program/mainloop.h"

// One main-loop pass of the show on the headless display: the slide frame (the blank effect for
// now), a line of antialiased text over it, the copy to the back buffer and the presentation.
static void BM_ShowPass(benchmark::State& state) {
    Harness h;
    platform::text::UseReal();
    h.Start();
    ui::PendingCommand = ui::NoCommand;
    screen::SetFont(4, 32, 14, "Arial");
    screen::SetTextColors(255, 255, 255, -1, -1, -1);
    for (auto _ : state) {
        mainloop::RunPass();
        screen::DrawFrameText(40, 200, "Live visuals at the speed of sound", 4, 0);
    }
}
BENCHMARK(BM_ShowPass);

// Text alone: one line of 34 characters in the text-line slot.
static void BM_FrameText(benchmark::State& state) {
    Harness h;
    platform::text::UseReal();
    h.Start();
    screen::SetFont(4, static_cast<int>(state.range(0)), 0, "Arial");
    screen::SetTextColors(255, 255, 255, -1, -1, -1);
    for (auto _ : state) screen::DrawFrameText(40, 200, "Live visuals at the speed of sound", 4, 0);
}
BENCHMARK(BM_FrameText)->Arg(16)->Arg(48)->Arg(96);
