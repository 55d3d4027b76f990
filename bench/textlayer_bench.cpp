#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "engine/screen.h"
#include "engine/show.h"
#include "engine/textlayer.h"
#include "engine/textline.h"
#include "harness.h"
#include "platform/text/text.h"

namespace {

// Eight lines of slide 0 in the given modes, with the real font as the show draws them.
void PrepareLines(const int (&modes)[8], const char* text, float spaceW) {
    platform::text::UseReal();
    textlayer::Reset();
    ResetTextPage(0, -1);
    screen::SetFont(screen::TextLineSlot, 32, 14, "Arial");
    screen::SetTextColors(255, 255, 255, -1, -1, -1);
    for (int i = 0; i < 8; ++i) {
        TextLine& line = show::SlideTexts[0][i];
        std::snprintf(line.Text, sizeof line.Text, "%s", text);
        line.Mode = modes[i];
        line.SpaceW = spaceW;
    }
}

void SetUpLines() {
    for (int i = 0; i < 8; ++i) {
        const TextLine& l = show::SlideTexts[0][i];
        DrawTextLine(-TextModeKinds(l.Mode).InitKind, l.StartX, l.StartY, l.EndX, l.EndY, l.Speed, 4, 4, i, 1);
    }
}

void StepLines() {
    for (int i = 0; i < 8; ++i) {
        const TextLine& l = show::SlideTexts[0][i];
        DrawTextLine(TextModeKinds(l.Mode).DrawKind, l.StartX, l.StartY, l.EndX, l.EndY, l.Speed, 4, 0, i, 1);
    }
}

}  // namespace

// A frame of eight lines in eight different modes (line, block, the two character flights, the
// three scrolls and a circle flight), set up afresh every 512 frames as a slide change would.
static void BM_EightTextLines(benchmark::State& state) {
    Harness h;
    const int modes[8] = {0, 1, 2, 8, 14, 15, 16, 5};
    PrepareLines(modes, "Live visuals at the speed of sound", 0.24f);
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 512 == 0) SetUpLines();
        StepLines();
    }
}
BENCHMARK(BM_EightTextLines);

// The worst case of the scrolls: eight lines of 1023 characters at a spacing that never moves the
// pen, so every line draws its whole text each frame.
static void BM_EightStalledScrolls(benchmark::State& state) {
    Harness h;
    static char text[1024];
    std::memset(text, 'M', 1023);
    const int modes[8] = {14, 14, 15, 15, 16, 16, 14, 15};
    PrepareLines(modes, text, 0.0f);
    SetUpLines();
    for (auto _ : state) StepLines();
}
BENCHMARK(BM_EightStalledScrolls);
