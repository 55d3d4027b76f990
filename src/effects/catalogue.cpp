/*
 * Three tables indexed by effect id hold each effect's per-frame, select and release hooks. A
 * hook's position in each table is its effect's id, so all three must keep the same order. Slot 27
 * holds nullptr in every table.
 */
#include "engine/catalogue.h"

#include "effects/effects.h"

namespace catalogue {

// Slot 27 is the empty slot.
EffectHook EffectRenderTable[HookSlots] = {
    FxFluidRender, FxZoocilloRender, FxBack3DRender, FxBall3DRender,
    FxRotoWaveRender, FxTexureZoomerRender, FxNovaRender, FxFourStateRender,
    FxTransitiveRender, FxFlyingSpriteRender, FxSpectrum3DRender, FxDeeeZoomRender,
    FxGhostlyeRender, FxSpectrosRender, FxGhostzoomRender, FxSinusBobRender,
    FxGhostLimRender, FxMorpheusRender, FxGhostLim2Render, FxGhost3D1Render,
    FxGhost3D2Render, FxWormHollRender, FxFlyingKaRender, FxVideoMixRender,
    FxBackbumpRender, FxMultipasRender, FxDigitalClockRender, nullptr,
};
// Select hooks, in the same id order as the render table.
EffectHook EffectInitTable[HookSlots] = {
    FxFluidInit, FxZoocilloInit, FxBack3DInit, FxBall3DInit,
    FxRotoWaveInit, FxTexureZoomerInit, FxNovaInit, FxFourStateInit,
    FxTransitiveInit, FxFlyingSpriteInit, FxSpectrum3DInit, FxDeeeZoomInit,
    FxGhostlyeInit, FxSpectrosInit, FxGhostzoomInit, FxSinusBobInit,
    FxGhostLimInit, FxMorpheusInit, FxGhostLim2Init, FxGhost3D1Init,
    FxGhost3D2Init, FxWormHollInit, FxFlyingKaInit, FxVideoMixInit,
    FxBackbumpInit, FxMultipasInit, FxDigitalClockInit, nullptr,
};
// Effects with nothing to release (ids 1, 4, 5 and 11) take NoOp here instead of a release hook of
// their own.
EffectHook EffectLeaveTable[HookSlots] = {
    FxFluidLeave, NoOp, FxBack3DLeave, FxBall3DLeave,
    NoOp, NoOp, FxNovaLeave, FxFourStateLeave,
    FxTransitiveLeave, FxFlyingSpriteLeave, FxSpectrum3DLeave, NoOp,
    FxGhostlyeLeave, FxSpectrosLeave, FxGhostzoomLeave, FxSinusBobLeave,
    FxGhostLimLeave, FxMorpheusLeave, FxGhostLim2Leave, FxGhost3D1Leave,
    FxGhost3D2Leave, FxWormHollLeave, FxFlyingKaLeave, FxVideoMixLeave,
    FxBackbumpLeave, FxMultipasLeave, FxDigitalClockLeave, nullptr,
};

}  // namespace catalogue
