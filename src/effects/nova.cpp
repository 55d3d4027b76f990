// "Nova" (effect id 6): a lens flare (sun, rays, glow discs and a chain of flare elements) laid
// over background 0, the sun circling by itself or placed by the parameters.
#include <algorithm>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/flare.h"
#include "effects/kit/labels.h"
#include "engine/banks.h"
#include "engine/screen.h"

void FxNovaInit() {}

void FxNovaRender() {
    const int mode = ParamLabelInt(0, "Mode", 3, 0, false, true, false, false);
    const int x = ParamLabelInt(1, "X", 256, 128, true, true, false, false);
    const int y = ParamLabelInt(2, "Y", 256, 128, true, true, false, false);
    const int intensity = ParamLabelInt(3, "Intens", 1024, 0, true, true, true, false);
    const int type = ParamLabelInt(4, "Type", 3, 0, false, true, false, false);
    const int red = ParamLabelInt(5, "Color R", 256, 0, false, true, false, false);
    const int green = ParamLabelInt(6, "Color G", 256, 0, false, true, false, false);
    const int blue = ParamLabelInt(7, "Color B", 256, 0, false, true, false, false);
    const int step = std::max(1, ParamLabelInt(8, "Step", 8, 0, false, true, false, false));
    const int render = ParamLabelInt(9, "Render", 4, 0, false, true, false, false);
    const int lens = ParamLabelInt(10, "Lens", 11, 0, false, true, false, false);

    SetFlareColor(type, red, green, blue);
    std::memcpy(screen::FramePixels, banks::BackgroundImages[0], sizeof banks::BackgroundImages[0]);
    RenderLensFlare(mode, x, y, intensity, step, render, lens);
}

void FxNovaLeave() {}
