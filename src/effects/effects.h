#pragma once
#include <cstdint>
#include <cstdio>

#include "effects/kit/labels.h"

// The effects' hooks for the catalogue: select (Init), per-frame (Render) and, where an effect
// needs one, release (Leave). Each effect lives in its own file.

// "Zoocillo": two turning oscilloscope traces and a sprite trailing through the wave map.
void FxZoocilloInit();
void FxZoocilloRender();
// "RotoWave": a rotating, wave-bent texture with a trace and a sprite over it.
void FxRotoWaveInit();
void FxRotoWaveRender();
// "Texure Zoomer": four traces and a sound-triggered sprite fed back through the wave map.
void FxTexureZoomerInit();
void FxTexureZoomerRender();
// "DeeeZoom": traces, random sprites and spectrum bars scattered through the wave map.
void FxDeeeZoomInit();
void FxDeeeZoomRender();

// Helpers the effects share.
namespace fx {

// The sprite texture sets of the "Black" switch: opaque with black texels, or blended with
// texel 0 transparent.
constexpr int32_t BlackOnSet = -2;
constexpr int32_t BlackOffSet = 8;

// The "Black" switch of parameter `param`: on only at 255, labelled "Black:On" or "Black:Off".
// Returns the texture set the sprite is drawn with.
inline int32_t BlackSwitch(int param) {
    const bool on = ParamLabelInt(param, "Black", 1, 0, false, true, false, false) != 0;
    std::snprintf(labels::ParamLabels[param], labels::LabelBytes, "%s", on ? "Black:On" : "Black:Off");
    return on ? BlackOnSet : BlackOffSet;
}

// A float's integer part, truncating toward zero, held to the int32 range (NaN gives 0): angles
// made from counters that run for the whole show stay defined however long it plays.
inline int32_t TruncateToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace fx
