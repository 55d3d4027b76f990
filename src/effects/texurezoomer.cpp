// "Texure Zoomer" (effect id 5): a straight and three turned oscilloscope traces and, on loud
// moments, a sprite, all fed back through the wave map and softened every frame.
#include <algorithm>
#include <cstdio>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

void FxTexureZoomerInit() {
    // No wave map here: the first frames use whatever map the shared table holds.
    auto& scope = analysis::ScopeSettings;
    scope.ScopeWidth = 512;
    scope.ScopeAmplitude = 384;
    scope.ScopeX = 64;
    scope.ScopeY = 48;
}

void FxTexureZoomerRender() {
    const int cs = playback::CurrentSlide;
    auto& scope = analysis::ScopeSettings;
    const int amplitude = std::clamp(ParamLabelInt(5, "Height OSC", 480, 0, true, true, false, false), 0, 480);
    const int width = std::clamp(ParamLabelInt(6, "Width  OSC", 640, 0, true, true, false, false), 0, 640);
    const float angles[3] = {ParamLabelFloat(7, "Angle O1", 256, 0, true, true, false, false),
                             ParamLabelFloat(8, "Angle O2", 256, 0, true, true, false, false),
                             ParamLabelFloat(9, "Angle O3", 256, 0, true, true, false, false)};
    scope.ScopeAmplitude = amplitude;
    scope.ScopeWidth = width;
    scope.ScopeX = (640 - width) / 2;
    scope.ScopeY = (480 - amplitude) / 2;
    scope.ScopeColor = show::SlideColors[cs][0];
    DrawScope();
    for (int k = 1; k <= 3; ++k) {
        scope.ScopeAngle = static_cast<int32_t>(angles[k - 1]);
        // Colour 3 is read although the effect offers three colours: it is whatever the slide holds.
        scope.ScopeColor = show::SlideColors[cs][k];
        DrawRotatedScope();
    }

    const int detonator = ParamLabelInt(0, "Detonator", 64, 0, true, true, false, false);
    std::snprintf(labels::ParamLabels[0], labels::LabelBytes, detonator > 128 ? "Thresh %3.3d ^" : "Thresh %3.3d -",
                  detonator);
    const int rota = ParamLabelInt(1, "Rota", 256, 0, true, true, true, false);
    const int posX = ParamLabelInt(2, "Pos X", 1024, 128, true, true, false, false);
    const int posY = ParamLabelInt(3, "Pos Y", 1024, 128, true, true, false, false);
    const int image = ParamLabelInt(4, "Image", 4, 0, false, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(5);  // parameter 5 again, now as the switch and its label
    const int zoomType = ParamLabelInt(10, "ZoomType", 6, 0, false, true, false, false);
    int32_t& lastKind = remap::LastWaveKind[remap::TexureZoomerWaves];
    if (zoomType != lastKind) {
        BuildWaveMap(zoomType);
        lastKind = zoomType;
    }

    if (detonator > 128) sprites::DrawSprite(posX + 320, posY + 240, 256, blackSet, image, rota, 0, 20);
    GatherRemap();
    SmoothFrame();
}
