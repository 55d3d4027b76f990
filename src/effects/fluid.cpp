// "Fluid" (effect id 0): background picture 0 seen through rippling water; while the Detonator
// is on, drops fall as rain or at the centre.
#include <cstdio>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/labels.h"
#include "engine/banks.h"
#include "engine/screen.h"

namespace {

constexpr const char* TypeNames[ripples::RenderModes] = {"normal",   "light",      "half",    "mosaic 1",
                                                        "mosaic 2", "burst 1",    "interfer 1", "burst 2",
                                                        "interfer 2", "interfer 3"};
constexpr const char* ImpactNames[4] = {"rain 1", "rain 2", "central 1", "central 2"};

void Name(int param, const char* name) { std::snprintf(labels::ParamLabels[param], labels::LabelBytes, "%s", name); }

}  // namespace

void FxFluidInit() { ResetFluid(0); }

void FxFluidRender() {
    // A damaged value outside 0..255 gives a choice without a name: it keeps its value label,
    // and the kernel renders or drops nothing for it.
    const int type = ParamLabelInt(0, "Type", 9, 0, false, true, false, false);
    if (type >= 0 && type < ripples::RenderModes) Name(0, TypeNames[type]);
    const int impact = ParamLabelInt(1, "Impact", 3, 0, false, true, false, false);
    if (impact >= 0 && impact < 4) Name(1, ImpactNames[impact]);
    const int power = ParamLabelInt(2, "Power", 80, 0, true, true, false, true);
    const int radius = ParamLabelInt(3, "Radius", 80, 0, true, true, false, true);
    const bool detonator = ParamLabelInt(4, "Detonator", 255, 0, false, true, false, false) > 128;
    Name(4, detonator ? "Detonator:On" : "Detonator:Off");

    std::memcpy(screen::FramePixels, banks::BackgroundImages[0], sizeof banks::BackgroundImages[0]);
    // Power sets the drops' radius and Radius their strength.
    if (detonator)
        RenderFluid(type, impact, power, radius);
    else
        RenderFluid(type, -1, 0, 0);
}

// The release hook is the empty operation: the water pages are static and stay as they are.
void FxFluidLeave() {}
