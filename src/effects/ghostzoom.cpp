// "Ghostzoom" (effect id 14): the ghost cloud's wide fan drawn over the private ghost frame's
// last picture, which softens and flows through the shared wave map, so the fan leaves trails;
// the sprite goes on top in the show frame and never enters them.
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/clouds.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/privateframe.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "engine/screen.h"

void FxGhostzoomInit() {
    InitGhostCloud();
    const int zoomType = ParamLabelInt(10, "ZoomType", 6, 0, false, true, false, false);
    labels::EffectTimer = 0;
    BuildWaveMap(zoomType);
}

void FxGhostzoomRender() {
    const int distance = ParamLabelInt(0, "Distance", 20000, 0, true, true, false, true);
    const int transp = ParamLabelInt(1, "Transp", 31, 0, false, true, false, true);
    const int fanX = ParamLabelInt(2, "EPos X", 256, 128, true, true, false, false);
    const int fanY = ParamLabelInt(3, "EPos Y", 256, 128, true, true, false, false);
    const int rot = ParamLabelInt(4, "Rota Obj", 256, 128, true, true, true, false);
    const int size = ParamLabelInt(5, "Scale Obj", 256, 0, true, true, false, true);
    const int trans = ParamLabelInt(6, "Trans Obj", 31, 0, false, true, false, true);
    const int objX = ParamLabelInt(7, "Obj X", 256, 128, true, true, false, false);
    const int objY = ParamLabelInt(8, "Obj Y", 256, 128, true, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(9);
    const int zoomType = ParamLabelInt(10, "ZoomType", 6, 0, false, true, false, false);
    int32_t& lastKind = remap::LastWaveKind[remap::GhostzoomWaves];
    if (zoomType != lastKind) {
        BuildWaveMap(zoomType);
        lastKind = zoomType;
    }

    {
        // The fan over the ghost frame's previous picture, then the trails soften and flow.
        fx::PrivateFrameGuard ghost(clouds::GhostFrame);
        RunGhostCloud(0, 0, -1, distance, transp, fanX, fanY);
        SmoothFrame();
        GatherRemap();
    }
    std::memcpy(screen::FramePixels, clouds::GhostFrame, sizeof clouds::GhostFrame);
    sprites::DrawSprite(objX + 320, objY + 240, size, blackSet, 4, rot, trans, 20);
}

void FxGhostzoomLeave() {}
