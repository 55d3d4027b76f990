// "Nova" (effect id 6): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxNovaInit() {}
void FxNovaRender() {}
void FxNovaLeave() {}
