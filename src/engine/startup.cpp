/*
 * Runs start-up as eight numbered stages, presenting the screen after each one. StartEngine sets
 * the text fonts and then calls stages 0 to 7 in order. Each stage clears SlideChanged, and only
 * stages 1, 4, 5 and 6 do more: slide state, row offsets and the two halves of the division table.
 */
#include "engine/startup.h"

#include <cstring>

#include "engine/screen.h"
#include "engine/show.h"

namespace tables {

int32_t RowPixelOffsets[480];
int32_t RowByteOffsets[480];
// Row w, column k holds factor * (k - 1024) / w, so k covers -1024..1023 and row 0 is all zeros;
// for example 255 * (1034 - 1024) / 2 = 1275.
int32_t DivTable[640][2048];

void BuildDivRows(int firstRow, int lastRow, int factor) {
    for (int w = firstRow; w <= lastRow; ++w) {
        for (int k = 0; k < 2048; ++k) DivTable[w][k] = w == 0 ? 0 : factor * (k - 1024) / w;  // truncates toward zero
    }
}

}  // namespace tables

// The loading picture is not read yet: both surfaces start black.
void ShowLoadingScreen() {
    std::memset(screen::PanelPixels, 0, screen::PixelCount * sizeof(uint16_t));
    std::memset(screen::FramePixels, 0, screen::PixelCount * sizeof(uint16_t));
}

bool StartEngine() {
    screen::SetFont(4, 14, 12, "Arial");
    screen::SetTextColors(0, 0, 0, -1, -1, -1);
    screen::SetFont(4, 8, 8, "Arial");
    for (int stage = 0; stage < 8; ++stage) {
        StartupStage(stage);
        screen::PresentScreen();
    }
    return true;
}

void StartupStage(int stage) {
    playback::SlideChanged = 0;
    switch (stage) {
        case 1:
            std::memset(playback::SlideBookmarks, 0, sizeof playback::SlideBookmarks);
            // Effect numbers map onto the 27 effects, wrapping round: 30 maps to 3.
            for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
            for (int s = 0; s < show::SlideCount; ++s) show::SlideEffect[s] = show::EmptySlide;
            screen::EnumerateFonts();
            break;
        case 4:
            for (int y = 0; y < 480; ++y) {
                tables::RowPixelOffsets[y] = 640 * y;
                // Pixels are uint16_t, so a 640-pixel row is 1280 bytes.
                tables::RowByteOffsets[y] = 1280 * y;
            }
            break;
        // The division table is built over two stages, rows 0..319 and then 320..639.
        case 5: tables::BuildDivRows(0, 319, 255); break;
        case 6: tables::BuildDivRows(320, 639, 255); break;
        default: break;
    }
}

void ShutdownEngine() {}
