// "Sinus Bob !" (effect id 15): spectrum bars drawn straight into the frame, which is smoothed
// and never cleared, and a sprite swinging along a figure eight that smears through the smoothing.
#include <cmath>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/sprites.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

void FxSinusBobInit() {
    auto& scope = analysis::ScopeSettings;
    scope.BarScheme = 2;
    scope.BarCount = 128;
    scope.BarStep = 4;
    scope.BarsX = 64;
    scope.BarBaseline = 240;
    scope.Mirror = 1;
}

void FxSinusBobRender() {
    analysis::ScopeSettings.BarScheme = ParamLabelInt(0, "Color FFT", 26, 0, false, true, false, false);
    const int border = ParamLabelInt(1, "Border", 1, 0, false, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(2);
    DrawSpectrumBars();
    if (border == 1) DrawBeatFlash();
    SmoothFrame();

    // Two horizontal swings per vertical one, with angles in radians from degrees by 3.14 / 180;
    // the swings truncate toward zero.
    const int32_t t = playback::GlobalTime;
    const int32_t x = 320 - fx::TruncateToInt(-320 * std::sin(2.0 * t * 3.14 / 180));
    const int32_t y = 240 - fx::TruncateToInt(-240 * std::sin(t * 3.14 / 180));
    // A turn every 256 frames.
    sprites::DrawSprite(x, y, 128, blackSet, 0, t % 256, 0, 20);
}

void FxSinusBobLeave() {}
