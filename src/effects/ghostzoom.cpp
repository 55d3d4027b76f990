// "Ghostzoom" (effect id 14): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxGhostzoomInit() {}
void FxGhostzoomRender() {}
void FxGhostzoomLeave() {}
