// "FlyingKa" (effect id 22): a flight over a water landscape with plateaus, growing translucent
// squares and sprites riding the waves, and one sprite of the performer's over it all.
#include <cmath>

#include "effects/effects.h"
#include "effects/kit/labels.h"
#include "effects/kit/sprites.h"
#include "effects/kit/water.h"

// The water terrain is built when the effect is selected and freed by the release hook, so each
// return to this effect builds it again.
void FxFlyingKaInit() { InitWaterTerrain(0); }

void FxFlyingKaRender() {
    const float speed = ParamLabelFloat(0, "Speed", 1.0f, 128.0f, true, true, false, false);
    // Labelled "Pos X" like parameter 11, but this value goes to the terrain as its second turn
    // setting, not to the sprite.
    const float turnB = ParamLabelFloat(1, "Pos X", 0.1f, 128.0f, true, true, false, false);
    const float turnC = ParamLabelFloat(2, "Rota Z", 0.5f, 128.0f, true, true, true, false);
    const int height = ParamLabelInt(3, "Height", 4096, 128, true, true, false, true);
    const int scrollU = ParamLabelInt(4, "SpeedTxtX", 128, 128, true, true, false, false);
    const int scrollV = ParamLabelInt(5, "SpeedTxtY", 128, 128, true, true, false, false);
    const float perspX = float(ParamLabelInt(6, "Persp X", 2048, 128, true, true, false, true));
    const float perspY = float(ParamLabelInt(7, "Persp Y", 2048, 128, true, true, false, true));
    const float light = ParamLabelFloat(8, "Light Power", 4096.0f, 0.0f, true, true, false, true);
    // Below 1.0 the water moves; from 1.0 on it lies still.
    const float water = ParamLabelFloat(9, "Water ", 1.0f, 0.0f, true, false, false, false);
    const int zoom = ParamLabelInt(10, "Zoom", 256, 0, true, true, false, false);
    const int posX = ParamLabelInt(11, "Pos X", 256, 128, true, true, false, false);
    const int posY = ParamLabelInt(12, "Pos Y", 256, 128, true, true, false, false);
    const int rota = ParamLabelInt(13, "Rota", 256, 128, true, true, true, false);
    const int transp = ParamLabelInt(14, "Transp", 31, 0, false, true, false, true);
    const int32_t blackSet = fx::BlackSwitch(15);

    // TruncateToInt turns any Water under 1.0, and a NaN, into 0, which turns motion on: 0.7 gives
    // 0 and animate 1, while 1.0 gives 1 and still water.
    const uint8_t animate = fx::TruncateToInt(water) == 0 ? 1 : 0;
    // Each perspective is raised to at least 0.001 and the light to at least 0.0001 before the
    // call, so a Persp X of 0 arrives as 0.001.
    RenderWaterTerrain(scrollU, scrollV, height, speed, turnB, turnC, perspX < 0.001f ? 0.001f : perspX,
                       perspY < 0.001f ? 0.001f : perspY, light < 0.0001f ? 0.0001f : light, animate);
    // Texture 10 of the set the Black switch returned, placed 320 and 240 past the raw position
    // values.
    sprites::DrawSprite(posX + 320, posY + 240, zoom, blackSet, 10, rota, transp, 20);
}

void FxFlyingKaLeave() { FreeWaterTerrain(); }
