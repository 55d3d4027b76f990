// "Backbump" (effect id 24): background 0 lit by a moving light through the relief of
// background 1's brightness, with light map 0 as the light's shape.
#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"

void FxBackbumpInit() {}

void FxBackbumpRender() {
    const int x = ParamLabelInt(0, "X", 256, 128, true, true, false, false);
    const int y = ParamLabelInt(1, "Y", 256, 128, true, true, false, false);
    float dist = ParamLabelFloat(2, "Dist", 4.0f, 128.0f, true, true, false, false);
    const int emboss = ParamLabelInt(3, "Emboss", 1, 0, false, true, false, false);
    // The light's fall-off divides by the distance scale; it never reaches 0 (nor a value that
    // is not a number).
    if (!(dist >= 0.001f)) dist = 0.001f;
    ShadeBackbump(x, y, dist, emboss > 0 ? 1 : 0);
}

void FxBackbumpLeave() {}
