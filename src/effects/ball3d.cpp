// "3D-Ball" (effect id 3): the slide's 3D scene turning over a cloud of falling particles that
// bounce on a raw map; the frame fades a step each frame, so the particles leave trails, and a
// bass beat sets off a burst on the second map.
#include <cstdio>

#include "effects/effects.h"
#include "effects/kit/labels.h"
#include "effects/kit/object3d.h"
#include "effects/kit/particles.h"
#include "effects/kit/scene3d.h"
#include "engine/playback.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

namespace {

const char* const ModeNames[6] = {"Mode:Normal", "Mode:Double", "Mode:Flare", "Mode:Line", "Mode:Dots", "Mode:Transp"};
// Mode 6 keeps the materials and the label of the last mode shown.
int32_t LastModeShown = 0;

}  // namespace

void FxBall3DInit() {
    analysis::ScopeSettings.BarScheme = 1;
    labels::EffectTimer = 0;
    particles::InitParticleField(3);
    if (!object3d::LoadSlideScene(true)) return;
    const int32_t colour = show::SlideColors[playback::CurrentSlide][0];
    for (int32_t slot : {0, 4, 5, 6}) scene3d::SetMaterial3D(slot, colour, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4);
}

void FxBall3DRender() {
    if (!object3d::SceneReady()) return;
    const int32_t zoom = ParamLabelInt(0, "Zoom", 5000, 0, true, true, false, true);
    const int32_t mode = ParamLabelInt(1, "Mode", 6, 0, false, true, false, false);
    if (mode <= 5) LastModeShown = mode;
    object3d::ModeLabel(1, LastModeShown, ModeNames);
    const int32_t transp = ParamLabelInt(2, "Transp", 31, 0, false, true, false, true);
    const int32_t lightPower = ParamLabelInt(3, "Light Power", 5000, 0, true, true, false, true);
    const int32_t lightType = ParamLabelInt(4, "Light Type", 7, 0, false, true, false, false);
    ParamLabelInt(5, "Scale Obj 1", 4096, 0, true, true, false, true);
    ParamLabelInt(6, "Scale Obj 2", 4096, 0, true, true, false, true);
    ParamLabelInt(7, "Scale Obj 3", 4096, 0, true, true, false, true);
    const float pers = ParamLabelFloat(8, "Pers", 512.0f, 0.0f, true, true, false, true);
    const float dist = ParamLabelFloat(9, "Dist", 512.0f, 0.0f, true, true, false, true);

    scene3d::SetCamera3D(0, 0, zoom, 0, 0, 0);
    scene3d::SetLight3D(0.0f, 0.0f, float(lightPower), lightType);
    if (mode <= 5) object3d::SetModeMaterials(mode, transp);

    // A beat recolours the cloud and, when no burst is running, starts one on raw map 2.
    const bool beat = analysis::SensorLevels.BassBeat == 1;
    if (beat) particles::ColorParticleField(3);
    int32_t& timer = labels::EffectTimer;
    if (beat && timer < 1) {
        timer = 2500;
        particles::RunParticleField(0, 0, 2, 200, 1, -1);
    } else if (timer > 1000) {
        particles::RunParticleField(0, 0, 2, 200, 1, -1);
    } else {
        particles::RunParticleField(0, 0, 0, 500, 1, -1);
    }
    // Counts down for the whole slide; wraps rather than overflowing.
    timer = static_cast<int32_t>(static_cast<uint32_t>(timer) - 1u);

    // Tenths of a degree a frame; indices past the scene's objects do nothing.
    const int32_t a = fx::TruncateToInt(8.0 * playback::FrameStep);
    const int32_t b = fx::TruncateToInt(-8.0 * playback::FrameStep);
    for (int32_t j = 0; j < 4; ++j) {
        scene3d::MoveObject3D(3 * j, 0, 0, 0, b, a, a);
        scene3d::MoveObject3D(3 * j + 1, 0, 0, 0, a, a, b);
        scene3d::MoveObject3D(3 * j + 2, 0, 0, 0, a, b, a);
    }
    scene3d::PlaceObjects3D(0, 0, 0, 4, -4, 4);
    scene3d::RenderScene3D(-1, pers, pers, dist, dist);
}

void FxBall3DLeave() { object3d::ReleaseObject(); }
