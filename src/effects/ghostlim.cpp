// "GhostLim" (effect id 16): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxGhostLimInit() {}
void FxGhostLimRender() {}
void FxGhostLimLeave() {}
