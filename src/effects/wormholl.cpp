// "WormHoll" (effect id 21): a flight through a textured tube whose walls heave with the water.
#include "effects/effects.h"
#include "effects/kit/labels.h"
#include "effects/kit/water.h"

void FxWormHollInit() { InitWaterTerrain(1); }

void FxWormHollRender() {
    const float speed = ParamLabelFloat(0, "Speed", 1.0f, 128.0f, true, true, false, false);
    const float turnB = ParamLabelFloat(1, "Pos X", 0.1f, 128.0f, true, true, false, false);
    const float turnC = ParamLabelFloat(2, "Rota Z", 0.5f, 128.0f, true, true, false, true);
    const int height = ParamLabelInt(3, "Height", 4096, 128, true, true, false, false);
    const int scrollU = ParamLabelInt(4, "SpeedTxtX", 128, 128, true, true, false, false);
    const int scrollV = ParamLabelInt(5, "SpeedTxtY", 128, 128, true, true, false, false);
    const float perspX = float(ParamLabelInt(6, "Persp X", 2048, 128, true, true, false, true));
    const float perspY = float(ParamLabelInt(7, "Persp Y", 2048, 128, true, true, false, true));
    const float light = ParamLabelFloat(8, "Light Power", 4096.0f, 0.0f, true, true, false, true);
    // A focal length or light power of 0 would divide by zero or flatten the picture.
    RenderWaterTerrain(scrollU, scrollV, height, speed, turnB, turnC, perspX < 0.001f ? 0.001f : perspX,
                       perspY < 0.001f ? 0.001f : perspY, light < 0.0001f ? 0.0001f : light, 1);
}

void FxWormHollLeave() { FreeWaterTerrain(); }
