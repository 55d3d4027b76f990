// "Flying Sprite" (effect id 9): a turning 3D cloud of sprites, larger when nearer, flying over a
// background, a cleared frame or the previous frame shaded; with an oscilloscope and smoothing
// for trails when asked.
#include <algorithm>

#include "effects/effects.h"
#include "effects/kit/clouds.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

void FxFlyingSpriteInit() {
    labels::EffectTimer = 0;
    InitSpriteCloud(1, 1, 0, 10);
}

void FxFlyingSpriteRender() {
    const int texture = ParamLabelInt(0, "Texture", 7, 0, false, true, false, false);
    int background = ParamLabelInt(1, "Background", 256, 128, true, true, false, false);
    const int transp = std::clamp(ParamLabelInt(2, "Transp", 31, 0, false, true, false, true), 0, 31);
    const int blur = ParamLabelInt(3, "Blur", 3, 0, false, true, false, false);
    const float rotaX = ParamLabelFloat(4, "RotaX", 0.1f, 128.0f, true, true, false, true);
    const float rotaY = ParamLabelFloat(5, "RotaY", 0.1f, 128.0f, true, true, false, true);
    const float rotaZ = ParamLabelFloat(6, "RotaZ", 0.1f, 128.0f, true, true, false, true);
    int count = ParamLabelInt(7, "Nbr Txt", 256, 0, true, true, false, false);
    const int intensity = ParamLabelInt(8, "Intensity", 31, 0, false, true, false, false);
    const float speed = ParamLabelFloat(9, "Speed", 4.0f, 128.0f, true, true, false, false);

    // Background 2 is the highest picture asked for; at most 256 sprites, taken modulo 128 (so
    // 128 and 256 fly none).
    background = std::min(background, 2);
    count = std::min(count, 256) % 128;
    RunSpriteCloud(0, texture % 2, background, transp, rotaX, rotaY, rotaZ, count, intensity,
                   float(fx::TruncateToInt(speed)));

    auto& scope = analysis::ScopeSettings;
    scope.ScopeWidth = 640;
    scope.ScopeAmplitude = 400;
    scope.ScopeX = 0;
    scope.ScopeY = 40;
    scope.ScopeColor = show::SlideColors[playback::CurrentSlide][0];
    if (blur == 2 || blur == 3) DrawScope();
    if (blur == 1 || blur == 3) SmoothFrame();
}

void FxFlyingSpriteLeave() {}
