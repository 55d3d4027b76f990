// "Zoocillo" (effect id 1): a textured sprite and two oscilloscope traces that turn slowly, the
// whole frame pushed through the wave map every frame, so what was drawn before trails away.
#include <cmath>

#include "effects/effects.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

namespace {

// A trace's angle in degrees from the frame counter: a steady turn with a slow wobble.
int32_t TraceAngle(int32_t timer, int32_t phase) {
    return fx::TruncateToInt(timer + std::sin((double(timer) + phase) * 3.14 / 1720));
}

}  // namespace

void FxZoocilloInit() {
    labels::EffectTimer = 0;
    BuildWaveMap(ParamLabelInt(10, "ZoomType", 6, 0, false, true, false, false));
}

void FxZoocilloRender() {
    const int cs = playback::CurrentSlide;
    const int oscillo = ParamLabelInt(0, "Oscillo", 2, 0, false, true, false, false);
    const int zoom = ParamLabelInt(1, "Zoom", 256, 0, true, true, false, false);
    const int posX = ParamLabelInt(2, "Pos X", 512, 128, true, true, false, false);
    const int posY = ParamLabelInt(3, "Pos Y", 512, 128, true, true, false, false);
    const int rota = ParamLabelInt(4, "Rota", 256, 128, true, true, true, false);
    const int transp = ParamLabelInt(5, "Transp", 31, 0, false, true, false, true);
    const int ordering = ParamLabelInt(6, "Ordering", 2, 0, false, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(7);
    const int width = ParamLabelInt(8, "O.Width", 320, 0, false, true, false, false);
    const int height = ParamLabelInt(9, "O.Height", 256, 0, false, true, false, false);
    const int zoomType = ParamLabelInt(10, "ZoomType", 6, 0, false, true, false, false);
    int32_t& lastKind = remap::LastWaveKind[remap::ZoocilloWaves];
    if (zoomType != lastKind) {
        BuildWaveMap(zoomType);
        lastKind = zoomType;
    }

    auto& scope = analysis::ScopeSettings;
    scope.ScopeWidth = width;
    scope.ScopeColor = show::SlideColors[cs][0];
    scope.ScopeAmplitude = height;
    scope.ScopeX = (640 - width) / 2;
    scope.ScopeY = (480 - height) / 2;
    scope.ScopeAngle = TraceAngle(labels::EffectTimer, 0);

    auto sprite = [&] { sprites::DrawSprite(posX + 320, posY + 240, zoom, blackSet, 0, rota, transp, 20); };
    if (ordering == 0) sprite();
    if (oscillo > 0) DrawRotatedScope();
    if (ordering == 1) sprite();

    // The counter wraps instead of overflowing; a show would have to run for a year to see it.
    labels::EffectTimer = static_cast<int32_t>(static_cast<uint32_t>(labels::EffectTimer) + 1u);
    GatherRemap();

    scope.ScopeColor = show::SlideColors[cs][1];
    scope.ScopeAngle = TraceAngle(labels::EffectTimer, 2000);
    if (oscillo > 1) DrawRotatedScope();
    if (ordering == 2) sprite();
}
