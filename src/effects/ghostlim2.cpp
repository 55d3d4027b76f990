// "GhostLim 2" (effect id 18): the ghost cloud's narrow fan, nearer as the bass rises and
// jumping nearer with other textures on a bass beat, with the spectrum bars streaming through
// the wave map over the previous frame and a sprite turning in the middle.
#include <algorithm>

#include "effects/effects.h"
#include "effects/kit/clouds.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "engine/soundanalysis.h"

void FxGhostLim2Init() {
    InitGhostCloud();
    const int zoomType = ParamLabelInt(3, "ZoomType", 6, 0, false, true, false, false);
    labels::EffectTimer = 0;
    BuildWaveMap(zoomType);
}

void FxGhostLim2Render() {
    // In 64 bits: the bass level comes from the sound analysis unbounded.
    const int32_t d =
        int32_t(std::clamp<int64_t>((100 - int64_t(analysis::SensorLevels.BassLevel)) * 100, 0, 30000));
    if (analysis::SensorLevels.BassBeat == 1) RunGhostCloud(1, 4, -1, d >> 1, 16, 320, 240);
    else RunGhostCloud(1, 0, -1, d, 16, 320, 240);

    const int size = ParamLabelInt(0, "Scale Obj ", 256, 0, true, true, false, true);
    analysis::ScopeSettings.BarScheme = ParamLabelInt(1, "Color FFT", 26, 0, false, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(2);
    const int zoomType = ParamLabelInt(3, "ZoomType", 6, 0, false, true, false, false);
    int32_t& lastKind = remap::LastWaveKind[remap::GhostLim2Waves];
    if (zoomType != lastKind) {
        BuildWaveMap(zoomType);
        lastKind = zoomType;
    }

    DrawSpectrumBars();
    GatherRemap();
    // One clockwise turn every 256 frames; the counter wraps rather than overflows, and its low
    // byte keeps counting through the wrap.
    labels::EffectTimer = static_cast<int32_t>(static_cast<uint32_t>(labels::EffectTimer) + 1u);
    const int32_t angle = (labels::EffectTimer & 255) + 64;
    sprites::DrawSprite(320, 240, size, blackSet, 8, angle, 0, 20);
}

void FxGhostLim2Leave() {}
