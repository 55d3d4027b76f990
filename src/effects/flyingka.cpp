// "FlyingKa" (effect id 22): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxFlyingKaInit() {}
void FxFlyingKaRender() {}
void FxFlyingKaLeave() {}
