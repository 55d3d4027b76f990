// "Multipas" (effect id 25): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxMultipasInit() {}
void FxMultipasRender() {}
void FxMultipasLeave() {}
