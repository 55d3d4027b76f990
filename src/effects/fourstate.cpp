// "4 State" (effect id 7): four textured sprites and an oscilloscope trace over background 0 (or
// over the previous frame), the whole frame then pulled through the wave map when "Zoom" is
// positive or pushed through it when negative, and optionally smoothed.
#include <cstdio>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "effects/spectrumstate.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

namespace fourstate {

int32_t ZoomCache = 0;

void Reset() { ZoomCache = 0; }

}  // namespace fourstate

namespace {

// The wave kind of a "Zoom" value (-7..7): Zoom - 1 when positive; a negative Zoom scatters
// through the kind of the same size, so the negative half runs the same waves backwards instead
// of collapsing the frame through a table of kind below 0. Zoom 0 remaps nothing; it asks for
// kind -1, an all-zero table.
int32_t WaveKindOfZoom(int32_t zoom) { return zoom >= 0 ? zoom - 1 : -zoom - 1; }

int ZoomParam() { return ParamLabelInt(21, "Zoom", 15, 127, false, true, false, false); }

}  // namespace

void FxFourStateInit() {
    labels::EffectTimer = 0;
    BuildWaveMap(WaveKindOfZoom(ZoomParam()));
}

void FxFourStateRender() {
    const int cs = playback::CurrentSlide;
    char name[16];
    int posX[4], posY[4], zoom[4], rota[4], trans[4];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "Pos X%d", k + 1);
        posX[k] = ParamLabelInt(12 + k, name, 512, 128, true, true, false, false);
    }
    // The first label carries a trailing blank, as the Parambox has always shown it.
    static const char* const posYNames[4] = {"Pos Y1 ", "Pos Y2", "Pos Y3", "Pos Y4"};
    for (int k = 0; k < 4; ++k) posY[k] = ParamLabelInt(16 + k, posYNames[k], 256, 128, true, true, false, false);
    const int posOz = ParamLabelInt(20, "Pos OZ", 4, 0, true, true, false, false);
    for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "Zoom %d", k + 1);
        zoom[k] = ParamLabelInt(k, name, 256, 0, true, true, false, false);
    }
    // The fourth angle reads "RotaObj 3" like the third.
    static const char* const rotaNames[4] = {"RotaObj 1", "RotaObj 2", "RotaObj 3", "RotaObj 3"};
    for (int k = 0; k < 4; ++k) rota[k] = ParamLabelInt(4 + k, rotaNames[k], 256, 0, true, true, true, false);
    for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "Trans %d", k + 1);
        trans[k] = ParamLabelInt(8 + k, name, 31, 0, false, true, false, true);
    }
    const int zoomValue = ZoomParam();
    const int blur = ParamLabelInt(22, "Blur", 1, 0, false, true, false, false);
    const int back = ParamLabelInt(23, "Back", 2, 128, false, true, false, false);

    auto& scope = analysis::ScopeSettings;
    scope.ScopeX = 20;
    scope.ScopeY = 20;
    scope.ScopeWidth = 600;
    scope.ScopeAmplitude = 440;
    scope.ScopeAngle = 0;

    // Back -1 (only at v = 0) keeps the previous frame, so a remap leaves trails.
    if (back >= 0) std::memcpy(screen::FramePixels, banks::BackgroundImages[0], sizeof banks::BackgroundImages[0]);
    // Under the sprites the trace has the colour it was last given: this effect's colour 0 from
    // its previous frame, on its first frame whatever the last writer left.
    if (posOz == 0 || posOz == 3) DrawScope();
    const int32_t textureSet = (posOz >= 2 && posOz <= 4) ? 0 : 8;
    for (int k = 0; k < 4; ++k)
        sprites::DrawSprite(posX[k] + 320, posY[k] + 240, zoom[k], textureSet, k, rota[k] % 256, trans[k], 20);
    scope.ScopeColor = show::SlideColors[cs][0];
    if (posOz == 1 || posOz == 4) DrawScope();

    if (zoomValue != fourstate::ZoomCache) {
        BuildWaveMap(WaveKindOfZoom(zoomValue));
        fourstate::ZoomCache = zoomValue;
    }
    if (zoomValue > 0) GatherRemap();
    else if (zoomValue < 0) ScatterRemap();
    if (blur > 0) SmoothFrame();
}

// The next effect finds the start-up map, the plain centred zoom.
void FxFourStateLeave() { BuildWaveMap(remap::ZoomWaveKind); }
