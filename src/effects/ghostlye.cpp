// "Ghostlye" (effect id 12): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxGhostlyeInit() {}
void FxGhostlyeRender() {}
void FxGhostlyeLeave() {}
