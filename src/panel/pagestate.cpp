/*
 * Defines the sequencer page's shared state with its start values, and the helpers that move skin
 * pixels into the panel one clipped row at a time. SlideEffectId checks a slide's effect number
 * and then its map entry before either is used as an index, and CurrentInputCounts builds on it.
 * ResetPageState puts every variable back to the start values given here.
 */
#include "panel/pagestate.h"

#include <algorithm>
#include <cstring>

#include "engine/banks.h"
#include "engine/playback.h"
#include "engine/screen.h"

namespace panel {

int32_t HelpIndex = 0;
int32_t TabBits = 0;
int32_t LastBrowserFirst = -1;
int32_t BankIndex = 0;
int32_t FirstInputShown = 0;
int32_t DraggedItem = -1;
int32_t DropTarget = -1;
int32_t DragOverInput = 0;
char DraggedName[show::NameBytes] = {};
int32_t DraggedKind = -1;
int32_t SensorAdjustLevel = 0;
int32_t TimerMode = 0;
int32_t FirstSlideShown = 0;
int32_t InputLevel = 128;
uint8_t HelpShown = 0;
SkinColor TextColorA = {}, BackColorA = {}, TextColorB = {}, BackColorB = {};

namespace {

// Copies one row span of a skin picture to the panel, clipped to the 640x480 page so a caller's
// rectangle can never write or read outside either picture.
void CopyRow(const uint16_t* from, int32_t x, int32_t y, int32_t w) {
    if (y < 0 || y >= screen::Height) return;
    const int32_t x0 = std::max(x, 0);
    // Computed in 64 bits so x + w cannot overflow; e.g. x 630, w 20 gives x0 630, x1 640, so 10
    // pixels are copied.
    const int32_t x1 = std::min<int64_t>(int64_t(x) + w, screen::Width);
    // Covers a rectangle wholly left or right of the page and a zero or negative width.
    if (x1 <= x0) return;
    std::memcpy(screen::PanelPixels + y * screen::Width + x0, from + y * screen::Width + x0,
                size_t(x1 - x0) * sizeof(uint16_t));
}

void ClearRow(int32_t x, int32_t y, int32_t w) {
    if (y < 0 || y >= screen::Height) return;
    const int32_t x0 = std::max(x, 0);
    const int32_t x1 = std::min<int64_t>(int64_t(x) + w, screen::Width);
    if (x1 <= x0) return;
    std::memset(screen::PanelPixels + y * screen::Width + x0, 0, size_t(x1 - x0) * sizeof(uint16_t));
}

}  // namespace

void CopySkinRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The Height x 2 cap only bounds the loop for a huge h; rows outside the page are dropped
    // inside CopyRow.
    for (int32_t row = 0; row < h && row < screen::Height * 2; ++row) CopyRow(banks::PanelBaseImage, x, y + row, w);
}

void DrawPanelRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode) {
    if (mode == 0) {
        for (int32_t row = 0; row < h && row < screen::Height * 2; ++row) CopyRow(banks::PanelLitImage, x, y + row, w);
    } else if (mode == 2) {
        // (h + 1) / 2 pairs: with an odd h the last black row is the one just below the rectangle.
        for (int32_t pair = 0; pair < (h + 1) / 2 && pair < screen::Height; ++pair) {
            CopyRow(banks::PanelBaseImage, x, y + pair * 2, w);
            ClearRow(x, y + pair * 2 + 1, w);
        }
    }
}

int SlideEffectId(int slide) {
    if (slide < 0 || slide >= show::SlideCount) return -1;
    const int32_t number = show::SlideEffect[slide];
    // The number is range-checked before it indexes EffectNumberMap, and the id before it indexes
    // the catalogue tables, so damaged values never reach either array.
    if (number < 0 || number >= show::EffectNumberCount) return -1;
    const int32_t id = show::EffectNumberMap[number];
    if (id < 0 || id >= catalogue::EffectCount) return -1;
    return id;
}

void CurrentInputCounts(int32_t counts[catalogue::InputKinds]) {
    const int id = SlideEffectId(playback::CurrentSlide);
    // An id of -1 (empty or damaged slide) fills every count with 0.
    for (int k = 0; k < catalogue::InputKinds; ++k) counts[k] = id < 0 ? 0 : catalogue::EffectInputCounts[id][k];
}

void ResetPageState() {
    HelpIndex = 0;
    TabBits = 0;
    LastBrowserFirst = -1;
    BankIndex = 0;
    FirstInputShown = 0;
    DraggedItem = -1;
    DropTarget = -1;
    DragOverInput = 0;
    std::memset(DraggedName, 0, sizeof DraggedName);
    DraggedKind = -1;
    SensorAdjustLevel = 0;
    TimerMode = 0;
    FirstSlideShown = 0;
    // SlideMarked refers to the show's array, so this also clears the marks the slide commands
    // read.
    std::memset(SlideMarked, 0, sizeof SlideMarked);
    InputLevel = 128;
    HelpShown = 0;
    TextColorA = BackColorA = TextColorB = BackColorB = SkinColor{};
}

}  // namespace panel
