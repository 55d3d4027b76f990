// "Spectros" (effect id 13): spectrum bars drawn into a private frame that keeps their trails, a
// copy of it shown, and a sprite laid over the copy only, so the sprite leaves no trail.
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/privateframe.h"
#include "effects/kit/sprites.h"
#include "effects/spectrumstate.h"
#include "engine/screen.h"
#include "engine/soundanalysis.h"

namespace spectros {

uint16_t SpectrosFrame[640 * 480];

void Reset() { std::memset(SpectrosFrame, 0, sizeof SpectrosFrame); }

}  // namespace spectros

void FxSpectrosInit() {
    auto& scope = analysis::ScopeSettings;
    scope.BarScheme = 2;
    scope.BarCount = 128;
    scope.BarStep = 4;
    scope.BarsX = 64;
    scope.BarBaseline = 240;
    scope.Mirror = 1;
    spectros::Reset();
}

void FxSpectrosRender() {
    int posX, posY, size, rotation, trans;
    int32_t blackSet;
    {
        // Everything in this scope draws into the private frame.
        const fx::PrivateFrameGuard guard(spectros::SpectrosFrame);
        analysis::ScopeSettings.BarScheme = ParamLabelInt(0, "Color FFT", 26, 0, false, true, false, false);
        const int border = ParamLabelInt(1, "Border", 1, 0, false, true, false, false);
        const int blur = ParamLabelInt(2, "Blur", 1, 0, false, true, false, false);
        posX = ParamLabelInt(3, "Pos X", 1024, 128, false, true, false, false);
        posY = ParamLabelInt(4, "Pos Y", 1024, 128, false, true, false, false);
        size = ParamLabelInt(5, "Size ", 1024, 0, false, true, false, false);
        rotation = ParamLabelInt(6, "Rotation", 256, 128, true, true, true, false);
        trans = ParamLabelInt(7, "Trans", 31, 0, false, true, false, true);
        blackSet = fx::BlackSwitch(8);

        DrawSpectrumBars();
        if (border == 1) DrawBeatFlash();
        if (blur == 1) SmoothFrame();
    }
    std::memcpy(screen::FramePixels, spectros::SpectrosFrame, sizeof spectros::SpectrosFrame);
    // The centre is in frame coordinates, without the usual (320, 240): v = 128 puts it on the
    // top-left corner.
    sprites::DrawSprite(posX, posY, size, blackSet, 0, rotation, trans, 20);
}

void FxSpectrosLeave() {}
