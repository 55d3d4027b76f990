// "RotoWave" (effect id 4): texture 0 rotating, zooming, scrolling and bent by waves over the
// whole frame, with an oscilloscope and a sprite of texture 1 on top.
#include <algorithm>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/sprites.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

// Clears the whole frame to zero and places the oscilloscope; ScopeSettings is shared state, so
// these values last only until another effect's hook sets them again.
void FxRotoWaveInit() {
    std::fill(screen::FramePixels, screen::FramePixels + screen::PixelCount, uint16_t{0});
    auto& scope = analysis::ScopeSettings;
    scope.ScopeWidth = 512;
    scope.ScopeAmplitude = 384;
    scope.ScopeX = 64;
    scope.ScopeY = 48;
    scope.ScopeColor = 0xFFF0;
}

void FxRotoWaveRender() {
    const int cs = playback::CurrentSlide;
    const float zoom = ParamLabelFloat(0, "Zoom", 1, 0, true, true, false, false);
    const float rotation = ParamLabelFloat(1, "Rotation", 16, 128, true, true, true, false);
    const int moveX = ParamLabelInt(2, "Move X", 256, 128, true, true, false, false);
    const int moveY = ParamLabelInt(3, "Move Y", 256, 128, true, true, false, false);
    const float distX = ParamLabelFloat(4, "Dist X", 256, 128, true, true, false, false);
    const float distY = ParamLabelFloat(5, "Dist Y", 256, 128, true, true, false, false);
    const float rotDistX = ParamLabelFloat(6, "RotDistX", 256, 128, true, true, true, false);
    const float rotDistY = ParamLabelFloat(7, "RotDistY", 256, 128, true, true, true, false);
    RenderRotoWave(0, zoom, 1, distX, 1, distY, 3, rotDistX, rotDistX, 2, rotDistY, rotDistY, rotation, moveX, moveY);

    // Set every frame, even with the oscilloscope off, so the slide's first colour always replaces
    // the 0xFFF0 given at select.
    analysis::ScopeSettings.ScopeColor = show::SlideColors[cs][0];
    if (ParamLabelInt(8, "Oscillo", 1, 0, false, true, false, false) == 1) DrawScope();

    // All sprite parameters are read before the transparency test, so each of their labels is read
    // every frame, even when no sprite is drawn.
    const int size = ParamLabelInt(9, "Zoom", 256, 0, true, true, false, false);
    const int angle = ParamLabelInt(10, "Rot Obj", 256, 128, true, true, true, false);
    const int transp = ParamLabelInt(11, "Transp", 32, 0, false, true, false, true);
    const int32_t blackSet = fx::BlackSwitch(12);
    const int posX = ParamLabelInt(13, "O.Pos X", 1024, 128, true, true, false, false);
    const int posY = ParamLabelInt(14, "O.Pos Y", 1024, 128, true, true, false, false);
    // Transp reaches 32 at most; 32 draws nothing.
    if (transp > 31) return;  // fully transparent: no sprite
    // Positions are offsets from the frame centre: O.Pos (0, 0) puts the sprite at (320, 240). A
    // negative angle keeps its sign through % 256, e.g. -300 gives -44.
    sprites::DrawSprite(posX + 320, posY + 240, size, blackSet, 1, angle % 256, transp, 20);
}
