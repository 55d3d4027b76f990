// "Ghostlye" (effect id 12): the ghost cloud's wide fan of translucent triangles over background
// 0, drawn in the private ghost frame, with one sprite on top in the show frame.
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/clouds.h"
#include "effects/kit/labels.h"
#include "effects/kit/privateframe.h"
#include "effects/kit/sprites.h"
#include "engine/screen.h"

void FxGhostlyeInit() {
    InitGhostCloud();
    labels::EffectTimer = 0;
}

void FxGhostlyeRender() {
    const int distance = ParamLabelInt(0, "Distance", 20000, 0, true, true, false, true);
    const int transp = ParamLabelInt(1, "Transp", 31, 0, false, true, false, true);
    // The fan's shift is not offset by the frame centre: at 0 the hub sits in the top-left corner.
    const int fanX = ParamLabelInt(2, "EPos X", 256, 128, true, true, false, false);
    const int fanY = ParamLabelInt(3, "EPos Y", 256, 128, true, true, false, false);
    const int rot = ParamLabelInt(4, "Rot", 256, 128, true, true, true, false);
    const int size = ParamLabelInt(5, "Size", 256, 0, true, true, false, false);
    const int trans = ParamLabelInt(6, "Trans", 31, 0, false, true, false, true);
    const int posX = ParamLabelInt(7, "Pos X", 256, 128, true, true, false, false);
    const int posY = ParamLabelInt(8, "Pos Y", 256, 128, true, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(9);

    {
        // Background 0 goes into the ghost frame and the fan over it.
        fx::PrivateFrameGuard ghost(clouds::GhostFrame);
        RunGhostCloud(0, 0, 0, distance, transp, fanX, fanY);
    }
    std::memcpy(screen::FramePixels, clouds::GhostFrame, sizeof clouds::GhostFrame);
    sprites::DrawSprite(posX + 320, posY + 240, size, blackSet, 1, rot, trans, 20);
}

void FxGhostlyeLeave() {}
