// "3D Ghost 1" (effect id 19): the slide's 3D scene turning over background 0, with a textured
// sprite placed, turned and blended on top.
#include <cstdio>

#include "effects/effects.h"
#include "effects/kit/labels.h"
#include "effects/kit/object3d.h"
#include "effects/kit/scene3d.h"
#include "effects/kit/sprites.h"
#include "engine/playback.h"
#include "engine/show.h"

namespace {

// Indexed by the mode worked out in Render; entries 2 and 5 carry the same label.
const char* const ModeNames[6] = {"Mode:Normal", "Mode:Double", "Mode:Transp", "Mode:Line", "Mode:dots", "Mode:Transp"};

}  // namespace

// Loads the slide's scene and, only when that succeeds, moves objects 0 to 2 apart and sets the
// materials of 1 to 3.
void FxGhost3D1Init() {
    if (!object3d::LoadSlideScene(false)) return;
    // Turn steps scale with FrameStep and truncate toward zero: FrameStep 1.5 gives a = 6 and b =
    // 3, while 0.4 gives a = 1 and b = 0.
    const int32_t a = fx::TruncateToInt(4.0 * playback::FrameStep);
    const int32_t b = fx::TruncateToInt(2.0 * playback::FrameStep);
    scene3d::MoveObject3D(0, 100, 0, 0, -a, -a, a);
    scene3d::MoveObject3D(1, -100, -100, 0, b, a, -b);
    scene3d::MoveObject3D(2, 300, -200, -200, a, -a, b);
    // Material k gets k - 1 in three of its values, so 1 gets 0, 2 gets 1 and 3 gets 2.
    for (int32_t k = 1; k <= 3; ++k) scene3d::SetMaterial3D(k, 0, k - 1, k - 1, k - 1, 0, 0, 0, 0, 0, 0, 1);
}

// Does nothing until a scene is ready; otherwise it labels the parameters, sets camera, light and
// mode materials, turns twelve objects and draws the scene with the text sprite over it.
void FxGhost3D1Render() {
    if (!object3d::SceneReady()) return;
    const int cs = playback::CurrentSlide;
    const int32_t zoom = ParamLabelInt(0, "Zoom", 5000, 0, true, true, false, true);
    const int32_t lightPower = ParamLabelInt(1, "Light Power", 5000, 0, true, true, false, true);
    const int32_t lightType = ParamLabelInt(2, "Light type", 6, 0, false, true, false, false);
    ParamLabelInt(3, "Scale Obj 1", 256, 0, true, true, false, true);
    ParamLabelInt(4, "Scale Obj 2", 256, 0, true, true, false, true);
    ParamLabelInt(5, "Scale Obj 3", 256, 0, true, true, false, true);
    const int32_t posX = ParamLabelInt(6, "Pos X Text", 256, 128, true, true, false, false);
    const int32_t posY = ParamLabelInt(7, "Pos Y Text", 256, 128, true, true, false, false);
    const int32_t rota = ParamLabelInt(8, "Rota Text", 256, 0, true, true, true, false);
    const int32_t scale = ParamLabelInt(9, "Scale Text", 256, 0, true, true, false, true);
    const int32_t transpText = ParamLabelInt(10, "Transp Text", 31, 0, false, true, false, true);
    scene3d::SetCamera3D(0, 0, zoom, 0, 0, 0);
    scene3d::SetLight3D(0.0f, 0.0f, float(lightPower), lightType);

    // The mode spreads with the Scale of parameter 2: v x 5 / 256 at Scale 0, doubling per step.
    const int32_t mode = (show::ParamValue[cs][11] * 5 << (show::ParamScale[cs][2] & 7)) / 256;
    // With v = 128 the mode is 640 / 256 = 2 at Scale 0 and 1280 / 256 = 5 at Scale 1.
    object3d::ModeLabel(11, mode, ModeNames);
    const int32_t transparence = ParamLabelInt(12, "Transparence", 31, 0, false, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(13);
    object3d::SetModeMaterials(mode, transparence);

    const int32_t a = fx::TruncateToInt(4.0 * playback::FrameStep);
    const int32_t b = fx::TruncateToInt(2.0 * playback::FrameStep);
    // Objects 3j, 3j + 1 and 3j + 2 repeat the turns Init gave objects 0, 1 and 2, with zero
    // offsets; j = 2 moves 6, 7 and 8.
    for (int32_t j = 0; j < 4; ++j) {
        scene3d::MoveObject3D(3 * j, 0, 0, 0, -a, -a, a);
        scene3d::MoveObject3D(3 * j + 1, 0, 0, 0, b, a, -b);
        scene3d::MoveObject3D(3 * j + 2, 0, 0, 0, a, -a, b);
    }
    scene3d::PlaceObjects3D(0, 0, 0, -1, 1, -1);
    scene3d::RenderScene3D(0, 4096.0f, 4096.0f, 4096.0f, 4096.0f);
    // The text sprite uses texture 3, blends at Transp Text and is offset by 640, 480 rather than
    // by the frame centre.
    sprites::DrawSprite(posX + 640, posY + 480, scale, blackSet, 3, rota, transpText, 20);
}

void FxGhost3D1Leave() { object3d::ReleaseObject(); }
