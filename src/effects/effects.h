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

// The other effects, each with a release hook as well; each file holds its effect's three hooks.
// "Fluid" (effect id 0).
void FxFluidInit();
void FxFluidRender();
void FxFluidLeave();
// "3D-Back" (effect id 2).
void FxBack3DInit();
void FxBack3DRender();
void FxBack3DLeave();
// "3D-Ball" (effect id 3).
void FxBall3DInit();
void FxBall3DRender();
void FxBall3DLeave();
// "Nova" (effect id 6).
void FxNovaInit();
void FxNovaRender();
void FxNovaLeave();
// "4 State" (effect id 7).
void FxFourStateInit();
void FxFourStateRender();
void FxFourStateLeave();
// "Transitive" (effect id 8).
void FxTransitiveInit();
void FxTransitiveRender();
void FxTransitiveLeave();
// "Flying Sprite" (effect id 9).
void FxFlyingSpriteInit();
void FxFlyingSpriteRender();
void FxFlyingSpriteLeave();
// "3D Spectrum" (effect id 10).
void FxSpectrum3DInit();
void FxSpectrum3DRender();
void FxSpectrum3DLeave();
// "Ghostlye" (effect id 12).
void FxGhostlyeInit();
void FxGhostlyeRender();
void FxGhostlyeLeave();
// "Spectros" (effect id 13).
void FxSpectrosInit();
void FxSpectrosRender();
void FxSpectrosLeave();
// "Ghostzoom" (effect id 14).
void FxGhostzoomInit();
void FxGhostzoomRender();
void FxGhostzoomLeave();
// "Sinus Bob !" (effect id 15).
void FxSinusBobInit();
void FxSinusBobRender();
void FxSinusBobLeave();
// "GhostLim" (effect id 16).
void FxGhostLimInit();
void FxGhostLimRender();
void FxGhostLimLeave();
// "Morpheus" (effect id 17).
void FxMorpheusInit();
void FxMorpheusRender();
void FxMorpheusLeave();
// "GhostLim 2" (effect id 18).
void FxGhostLim2Init();
void FxGhostLim2Render();
void FxGhostLim2Leave();
// "3D Ghost 1" (effect id 19).
void FxGhost3D1Init();
void FxGhost3D1Render();
void FxGhost3D1Leave();
// "3D Ghost 2" (effect id 20).
void FxGhost3D2Init();
void FxGhost3D2Render();
void FxGhost3D2Leave();
// "WormHoll" (effect id 21).
void FxWormHollInit();
void FxWormHollRender();
void FxWormHollLeave();
// "FlyingKa" (effect id 22).
void FxFlyingKaInit();
void FxFlyingKaRender();
void FxFlyingKaLeave();
// "VideoMix" (effect id 23).
void FxVideoMixInit();
void FxVideoMixRender();
void FxVideoMixLeave();
// "Backbump" (effect id 24).
void FxBackbumpInit();
void FxBackbumpRender();
void FxBackbumpLeave();
// "Multipas" (effect id 25).
void FxMultipasInit();
void FxMultipasRender();
void FxMultipasLeave();
// "Digital Clock" (effect id 26).
void FxDigitalClockInit();
void FxDigitalClockRender();
void FxDigitalClockLeave();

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
