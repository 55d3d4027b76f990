// "DeeeZoom" (effect id 11): three oscilloscope traces, sprites thrown at random on loud moments
// and the spectrum bars, all scattered through whatever wave map the shared table holds.
#include <cmath>
#include <cstdio>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "platform/random/random.h"

void FxDeeeZoomInit() {
    auto& scope = analysis::ScopeSettings;
    scope.ScopeColor = show::SlideColors[playback::CurrentSlide][0];
    scope.BarScheme = 1;
    scope.ScopeWidth = 384;
    scope.ScopeAmplitude = 192;
    scope.ScopeAngle = 90;
    scope.ScopeX = 128;
    scope.ScopeY = 144;
}

void FxDeeeZoomRender() {
    const int cs = playback::CurrentSlide;
    const int32_t t = playback::GlobalTime;
    auto& scope = analysis::ScopeSettings;

    // The integer part of a sine or cosine is 0 except at exactly +-1: the first trace stands at
    // x 200, the second at 400 on frame 0 and at 200 after.
    scope.ScopeColor = show::SlideColors[cs][0];
    scope.ScopeX = 200 * (1 + static_cast<int>(std::sin(t * 3.14 / 180)));
    scope.ScopeAngle = fx::TruncateToInt(t + std::sin(t * 3.14 / 360));
    DrawRotatedScope();
    scope.ScopeColor = show::SlideColors[cs][0];
    scope.ScopeX = 200 * (1 + static_cast<int>(std::cos(t * 3.14 / 180)));
    scope.ScopeAngle = 90;
    DrawRotatedScope();
    scope.ScopeColor = show::SlideColors[cs][0];
    scope.ScopeX = (640 - scope.ScopeWidth) / 2;
    DrawScope();

    const bool detonator = ParamLabelInt(0, "Detonator", 256, 0, false, true, false, false) > 128;
    std::snprintf(labels::ParamLabels[0], labels::LabelBytes, "%s", detonator ? "Detonator:On" : "Detonator:Off");
    const int posX = ParamLabelInt(1, "PosX", 256, 128, true, true, false, false);
    const int posY = ParamLabelInt(2, "PosY", 256, 128, true, true, false, false);
    scope.BarScheme = ParamLabelInt(3, "Color FFT", 26, 0, false, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(4);

    if (detonator) {
        // Three draws in this order: x, y, angle.
        const int x = posX + 320 + platform::random::Rand() * 320 / 65536;
        const int y = posY + 240 + platform::random::Rand() * 240 / 65536;
        const int angle = platform::random::Rand() * 256 / 32768;
        sprites::DrawSprite(x, y, 256, blackSet, t % 3, angle, 0, 20);
    }
    DrawSpectrumBars();
    ScatterRemap();
    SmoothFrame();
}
