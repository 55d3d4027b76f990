// "Multipas" (effect id 25): up to 31 x 31 textured sprites laid out in a line or a grid over a
// background picture, stepping through the slide's first eleven textures.
#include <algorithm>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/labels.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"

namespace {

constexpr int MaxPerLine = 31;
constexpr int TextureCycle = 11;  // textures 0..10, over and over

}  // namespace

void FxMultipasInit() {}

void FxMultipasRender() {
    const int mode = ParamLabelInt(0, "Slide Mode", 3, 0, false, true, false, false);
    const int background = ParamLabelInt(1, "Background", 1, 0, false, true, false, false);
    const int startX = ParamLabelInt(2, "Start X", 512, 128, true, true, false, false);
    const int startY = ParamLabelInt(3, "Start Y", 512, 128, true, true, false, false);
    const int spaceX = ParamLabelInt(4, "Space X", 256, 128, true, true, false, false);
    const int spaceY = ParamLabelInt(5, "Space Y", 256, 128, true, true, false, false);
    const int size = ParamLabelInt(6, "Size", 256, 0, true, true, false, false);
    const int perLine = std::clamp(ParamLabelInt(7, "Nbr X", 16, 0, true, true, false, false), 0, MaxPerLine);
    const int lines = std::clamp(ParamLabelInt(8, "Nbr Y", 16, 0, true, true, false, false), 0, MaxPerLine);
    const int rotation = ParamLabelInt(9, "Rotation", 256, 128, true, true, true, false);
    const int transparence = ParamLabelInt(10, "Transparence", 31, 0, false, true, false, true);
    const int32_t blackSet = fx::BlackSwitch(11);

    std::memcpy(screen::FramePixels, banks::BackgroundImages[background], sizeof banks::BackgroundImages[0]);

    // Modes 0 and 2 lay one line, 1 and 3 a grid; 2 and 3 draw only the first eleven places.
    const bool grid = mode == 1 || mode == 3;
    const bool firstElevenOnly = mode >= 2;
    const int rows = grid ? lines : 1;
    // Positions stay small (at most 31 steps of at most 1,016 pixels), so int arithmetic is safe.
    int k = 0;
    int x = startX, y = startY;
    for (int row = 0; row < rows; ++row) {
        if (grid) x = startX;
        for (int i = 0; i < perLine; ++i, ++k) {
            if (!firstElevenOnly || k < TextureCycle)
                sprites::DrawSprite(x, y, size, blackSet, k % TextureCycle, rotation, transparence, 20);
            x += spaceX;
            if (!grid) y += spaceY;
        }
        if (grid) y += spaceY;
    }
}

void FxMultipasLeave() {}
