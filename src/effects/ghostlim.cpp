// "GhostLim" (effect id 16): the ghost cloud's fan driven by the bass, nearer and larger as the
// bass rises, the narrow fan on a bass beat; with the oscilloscope and the spectrum bars it
// streams through the wave map over the previous frame, a sprite upright in the middle.
#include <algorithm>

#include "effects/effects.h"
#include "effects/kit/clouds.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "engine/soundanalysis.h"

namespace {

// The bass level comes from the sound analysis unbounded; the distance is formed in 64 bits.
int32_t BassDistance(int64_t silent, int64_t factor) {
    const int64_t d = (silent - analysis::SensorLevels.BassLevel) * factor;
    return int32_t(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

}  // namespace

void FxGhostLimInit() {
    InitGhostCloud();
    const int zoomType = ParamLabelInt(1, "ZoomType", 6, 0, false, true, false, false);
    labels::EffectTimer = 0;
    BuildWaveMap(zoomType);
}

void FxGhostLimRender() {
    const int32_t blackSet = fx::BlackSwitch(0);
    const int zoomType = ParamLabelInt(1, "ZoomType", 6, 0, false, true, false, false);
    int32_t& lastKind = remap::LastWaveKind[remap::GhostLimWaves];
    if (zoomType != lastKind) {
        BuildWaveMap(zoomType);
        lastKind = zoomType;
    }

    // 10,000 away in silence; at a bass level of 80 or more the wide fan falls behind the eye.
    if (analysis::SensorLevels.BassBeat == 1) RunGhostCloud(1, 0, -1, BassDistance(100, 100), 20, 320, 240);
    else RunGhostCloud(0, 0, -1, BassDistance(50, 200), 20, 320, 240);

    // The same parameter is the bar colour scheme; its label replaces the Black switch's.
    analysis::ScopeSettings.BarScheme = ParamLabelInt(0, "Color FFT", 26, 0, false, true, false, false);
    DrawScope();
    DrawSpectrumBars();
    SmoothFrame();
    GatherRemap();
    sprites::DrawSprite(320, 240, 255, blackSet, 4, 64, 0, 20);
}

void FxGhostLimLeave() {}
