// "3D-Back" (effect id 2): the slide's 3D scene over a background, with the camera and one
// object's spin on the knobs, a background flash on the bass beat, frame treatments that smear
// or stream the picture through the wave map, and a noise overlay on top.
#include <cstdio>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/object3d.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/scene3d.h"
#include "engine/playback.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

namespace {

// Indexed by the mode knob, 0..5; entries 2 and 5 show the same label.
const char* const ModeNames[6] = {"Mode:Normal", "Mode:Double", "Mode:Transp", "Mode:Line", "Mode:dots", "Mode:Transp"};
// Indexed by the noise knob, 0..6, matching the bounds check in the render step.
const char* const NoiseNames[7] = {"Noise:Dots",  "Noise:Dust",    "Noise:Line H", "Noise:GfxDots",
                                   "Noise:Line V", "Noise:GfxLinH", "Noise:GfxLinV"};

}  // namespace

// Only when the slide's scene loads does it reset the effect timer and pose the scene; the wave
// map is built either way.
void FxBack3DInit() {
    if (object3d::LoadSlideScene(true)) {
        labels::EffectTimer = 0;
        const int32_t rotX = object3d::ParamInt(14, 512, 128, true);
        const int32_t rotY = object3d::ParamInt(15, 512, 128, true);
        const int32_t rotZ = object3d::ParamInt(16, 512, 128, true);
        // Knobs run on a 512 scale and become degrees: 128 → 128 * 360 / 512 = 90.
        scene3d::ResetObjects3D(0, 0, 0, rotX * 360 / 512, rotY * 360 / 512, rotZ * 360 / 512);
        // Clears the motion of objects 0 to 3, so no spin carries over from an earlier run.
        for (int32_t i = 0; i < 4; ++i) scene3d::SetObjectMotion3D(i, 0, 0, 0, 0, 0, 0);
    }
    BuildWaveMap(6);
}

void FxBack3DRender() {
    // Without a loaded scene the whole frame is skipped, overlay included.
    if (!object3d::SceneReady()) return;
    const int cs = playback::CurrentSlide;
    const int32_t mode = ParamLabelInt(2, "Mode", 5, 0, false, true, false, false);
    object3d::ModeLabel(2, mode, ModeNames);
    const int32_t noise = ParamLabelInt(3, "Noise", 6, 0, false, true, false, false);
    // Checked before indexing so an out-of-range value cannot read past NoiseNames.
    if (noise >= 0 && noise <= 6)
        std::snprintf(labels::ParamLabels[3], labels::LabelBytes, "%s", NoiseNames[noise]);
    const int32_t noiseInt = ParamLabelInt(4, "NoiseInt", 5000, 0, true, true, false, true);
    const int32_t noiseFreq = ParamLabelInt(5, "NoiseFreq", 100, 0, true, true, false, true);
    const int32_t lightPower = ParamLabelInt(6, "LightPower", 2500, 0, true, true, false, true);
    const int32_t lightType = ParamLabelInt(7, "LightType", 3, 0, true, true, false, false);
    const int32_t zoom = ParamLabelInt(0, "Zoom", 20000, 0, true, true, false, true);
    ParamLabelInt(8, "ScaleObj 1", 256, 0, true, true, false, false);
    ParamLabelInt(9, "ScaleObj 2", 256, 0, true, true, false, false);
    ParamLabelInt(10, "ScaleObj 3", 256, 0, true, true, false, false);
    const int32_t transp = ParamLabelInt(20, "Transp", 31, 0, false, true, false, true);
    scene3d::SetLight3D(0.0f, 0.0f, float(lightPower), lightType);
    object3d::SetModeMaterials(mode, transp);

    const int32_t objectId = ParamLabelInt(1, "Objet ID", 6, 0, true, true, false, false);
    char name[32];
    int32_t spin[3];
    const char axes[3] = {'X', 'Y', 'Z'};
    for (int k = 0; k < 3; ++k) {
        // The label carries the chosen object id, so the three spin knobs are renamed when the id
        // changes.
        std::snprintf(name, sizeof name, "Rota Obj %d :%c", objectId, axes[k]);
        spin[k] = ParamLabelInt(11 + k, name, 64, 128, true, true, true, false);
    }
    const int32_t rotX = ParamLabelInt(14, "Rota Sce X", 512, 128, false, true, true, false);
    const int32_t rotY = ParamLabelInt(15, "Rota Sce Y", 512, 128, false, true, true, false);
    const int32_t rotZ = ParamLabelInt(16, "Rota Sce Z", 512, 128, false, true, true, false);
    const int32_t posX = ParamLabelInt(17, "Pos Sce X", 1024, 128, true, true, false, false);
    const int32_t posY = ParamLabelInt(18, "Pos Sce Y", 1024, 128, true, true, false, false);
    const int32_t posZ = ParamLabelInt(19, "Pos Sce Z", 1024, 128, true, true, false, false);
    const float persp = ParamLabelFloat(21, "Persp ", 512.0f, 0.0f, true, true, false, true);
    const float dist = ParamLabelFloat(22, "Dist  ", 512.0f, 0.0f, true, true, false, true);
    const int32_t renderMode = ParamLabelInt(23, "Render Mode", 6, 0, false, true, false, false);

    // Scaled parameters reach a few hundred thousand at most; the sums stay far inside int32.
    scene3d::SetCamera3D(posX, posY, posZ + zoom - 10000, rotX * 360 / 512, rotY * 360 / 512, rotZ * 360 / 512);
    // Spin knobs run on a 64 scale: 16 → 90 degrees; the Y spin is negated.
    scene3d::SetObjectMotion3D(objectId, 0, 0, 0, spin[0] * 360 / 64, spin[1] * (-360) / 64, spin[2] * 360 / 64);
    // Advances the objects by one step each rendered frame.
    scene3d::StepObjects3D(1.0f);

    int32_t& timer = labels::EffectTimer;
    // A bass beat arms the flash only while the timer is idle. Render mode 0 halves it each frame,
    // 100, 50, 25, 12, 6, 3, 1, 0, so a beat gives 7 frames of RenderScene3D(0). Other modes never
    // lower the timer, so it stays armed and blocks new beats.
    if (analysis::SensorLevels.BassBeat == 1 && timer == 0) timer = 100;
    switch (renderMode) {
        case 0:
            if (timer > 0) {
                scene3d::RenderScene3D(0, persp, persp, dist, dist);
                timer >>= 1;
            } else {
                scene3d::RenderScene3D(1, persp, persp, dist, dist);
            }
            break;
        case 1:
            scene3d::RenderScene3D(0, persp, persp, dist, dist);
            break;
        case 3:
            scene3d::RenderScene3D(-2, persp, persp, dist, dist);
            break;
        // Covers modes 2, 4, 5 and 6. From 4 up the frame is smoothed first, and then mode 5
        // gathers and mode 6 scatters through the wave map.
        default:
            scene3d::RenderScene3D(-1, persp, persp, dist, dist);
            if (renderMode >= 4) SmoothFrame();
            if (renderMode == 5) GatherRemap();
            if (renderMode == 6) ScatterRemap();
            break;
    }
    // Drawn last, over whatever the render mode produced, in slide colour 3.
    DrawRandomOverlay(noise, noiseFreq, noiseInt, 3, show::SlideColors[cs][3]);
}

// Releases the object that the scene load set up.
void FxBack3DLeave() { object3d::ReleaseObject(); }
